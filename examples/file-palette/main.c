/* Shows level.png as a 4bpp regular background in GBA Mode 0, as lumaqc converts an indexed
 * picture: every tile keeps the palette bank its indices lie in, and the palette is the file's,
 * whole, so entries no pixel uses are where the artist put them. The map is flat, 30 entries a
 * row: each row is copied from ROM into the screenblock's 32-entry rows. The tiles and the
 * palette are unpacked by the BIOS when lumaqc compressed them.
 *
 * SPDX-License-Identifier: MIT
 */
#include "level.h"

#define REG_DISPCNT (*(volatile unsigned short*)0x04000000)
#define REG_BG0CNT (*(volatile unsigned short*)0x04000008)
#define BG_PALETTE ((volatile unsigned short*)0x05000000)
#define VRAM ((volatile unsigned short*)0x06000000)

#define MODE_0 0x0000
#define BG0_ON 0x0100

/* Character blocks are 16 KiB, screenblocks 2 KiB, from VRAM's start. */
#define CHARBLOCK 0
#define SCREENBLOCK 28
#define SCREENBLOCK_SIDE 32

/* The compression types lumaqc's headers name: the first byte of a BIOS stream. */
#define LZ77 0x10
#define RUN_LENGTH 0x30

#ifdef __thumb__
#define SWI(number) "swi " #number
#else
#define SWI(number) "swi " #number " << 16"
#endif

/* Unpacks a BIOS stream 16 bits at a time (LZ77UnCompVram 0x12, RLUnCompVram 0x15): r0 the
 * stream, r1 the destination. */
#define BIOS_UNPACK(number, source, destination)                                                   \
    do {                                                                                           \
        register const void* r0 __asm__("r0") = (source);                                          \
        register volatile void* r1 __asm__("r1") = (destination);                                  \
        __asm__ volatile(SWI(number) : "+r"(r0), "+r"(r1) : : "r2", "r3", "r12", "memory");        \
    } while (0)

/* VRAM and palette memory take 16-bit writes; byte writes would fill both bytes. */
static void copy16(volatile unsigned short* to, const unsigned short* from, unsigned int count) {
    unsigned int i;
    for (i = 0; i < count; ++i)
        to[i] = from[i];
}

/* An array as lumaqc wrote it, into VRAM or palette memory. */
static void load(volatile unsigned short* to, const void* from, unsigned int bytes,
                 int compression) {
    if (compression == LZ77)
        BIOS_UNPACK(0x12, from, to);
    else if (compression == RUN_LENGTH)
        BIOS_UNPACK(0x15, from, to);
    else
        copy16(to, (const unsigned short*)from, bytes / 2);
}

int main(void) {
    const unsigned short* row = levelMap;
    int y;
    REG_DISPCNT = MODE_0;
    load(BG_PALETTE, levelPal, levelPalLen, levelPalCompression);
    load(VRAM + CHARBLOCK * 0x2000, levelTiles, levelTilesLen, levelTilesCompression);
    for (y = 0; y < levelMapHeight; ++y, row += levelMapWidth)
        copy16(VRAM + SCREENBLOCK * 0x400 + y * SCREENBLOCK_SIDE, row, levelMapWidth);
    REG_BG0CNT = CHARBLOCK << 2 | SCREENBLOCK << 8;
    REG_DISPCNT = MODE_0 | BG0_ON;
    for (;;) {
    }
}
