/* Shows three kinds of tiled graphics that lumaqc converts, in GBA Mode 1:
 *   bg    a 256x256 4bpp regular background on BG0, its tiles sharing palette banks;
 *   aff   a 128x128 8bpp affine background on BG2, its colours further up the palette;
 *   hero  a 32x32 4bpp sprite in an object palette bank of its own.
 * Where each palette goes comes from the headers, which carry the Makefile's offsets. Tiles and
 * maps are copied, or unpacked by the BIOS when lumaqc compressed them. Build with -DLAYER=1, 2
 * or 3 to show only the regular background, the affine background or the sprite, each at the
 * screen's origin over a backdrop of its own transparent colour.
 *
 * SPDX-License-Identifier: MIT
 */
#include "aff.h"
#include "bg.h"
#include "hero.h"

#define REG_DISPCNT (*(volatile unsigned short*)0x04000000)
#define REG_BG0CNT (*(volatile unsigned short*)0x04000008)
#define REG_BG2CNT (*(volatile unsigned short*)0x0400000C)
#define REG_BG2PA (*(volatile unsigned short*)0x04000020)
#define REG_BG2PB (*(volatile unsigned short*)0x04000022)
#define REG_BG2PC (*(volatile unsigned short*)0x04000024)
#define REG_BG2PD (*(volatile unsigned short*)0x04000026)
#define REG_BG2X (*(volatile unsigned int*)0x04000028)
#define REG_BG2Y (*(volatile unsigned int*)0x0400002C)
#define BG_PALETTE ((volatile unsigned short*)0x05000000)
#define OBJ_PALETTE ((volatile unsigned short*)0x05000200)
#define VRAM ((volatile unsigned short*)0x06000000)
#define OAM ((volatile unsigned short*)0x07000000)

#define MODE_0 0x0000
#define MODE_1 0x0001
#define OBJ_1D_MAPPING 0x0040
#define BG0_ON 0x0100
#define BG2_ON 0x0400
#define OBJ_ON 0x1000

/* Where each piece goes: character blocks are 16 KiB, screenblocks 2 KiB, from VRAM's start. */
#define BG_CHARBLOCK 0
#define BG_SCREENBLOCK 28
#define AFF_CHARBLOCK 2
#define AFF_SCREENBLOCK 24
#define OBJ_TILES 0x8000 /* halfwords: 0x06010000, the objects' tiles in Modes 0 to 2 */

/* The compression types lumaqc's headers name: the first byte of a BIOS stream. */
#define UNCOMPRESSED 0x00
#define LZ77 0x10
#define HUFFMAN_4 0x24 /* Huffman codes of 4-bit symbols */
#define HUFFMAN_8 0x28 /* and of 8-bit ones */
#define RUN_LENGTH 0x30

#ifndef LAYER
#define LAYER 0
#endif

/* The BIOS's decompression calls; the number goes in the comment field of the SWI, which in ARM
 * code sits 16 bits higher. They write VRAM 16 or 32 bits at a time, as VRAM wants. */
#ifdef __thumb__
#define SWI(number) "swi " #number
#else
#define SWI(number) "swi " #number " << 16"
#endif

/* Unpacks a BIOS stream: r0 the stream, r1 the destination. */
#define BIOS_UNPACK(number, source, destination)                                                   \
    do {                                                                                           \
        register const void* r0 __asm__("r0") = (source);                                          \
        register volatile void* r1 __asm__("r1") = (destination);                                  \
        __asm__ volatile(SWI(number) : "+r"(r0), "+r"(r1) : : "r2", "r3", "r12", "memory");        \
    } while (0)

/* VRAM and palette memory take 16-bit writes; byte writes would fill both bytes. */
static void copy16(volatile unsigned short* to, const void* from, unsigned int bytes) {
    const unsigned short* source = (const unsigned short*)from;
    unsigned int i;
    for (i = 0; i < bytes / 2; ++i)
        to[i] = source[i];
}

/* Puts tiles or a map into VRAM as lumaqc wrote them: `bytes` counts the array, not what it
 * unpacks to. */
static void load(volatile unsigned short* to, const void* from, unsigned int bytes,
                 int compression) {
    if (compression == LZ77)
        BIOS_UNPACK(0x12, from, to); /* LZ77UnCompVram */
    else if (compression == RUN_LENGTH)
        BIOS_UNPACK(0x15, from, to); /* RLUnCompVram */
    else if (compression == HUFFMAN_4 || compression == HUFFMAN_8)
        BIOS_UNPACK(0x13, from, to); /* HuffUnComp */
    else
        copy16(to, from, bytes);
}

static void showRegularBackground(void) {
    load(VRAM + BG_CHARBLOCK * 0x2000, bgTiles, bgTilesLen, bgTilesCompression);
    load(VRAM + BG_SCREENBLOCK * 0x400, bgMap, bgMapLen, bgMapCompression);
    copy16(BG_PALETTE + 16 * bgPaletteOffset, bgPal, bgPalLen);
    /* Lowest priority, 4bpp, one 256x256 screenblock, scrolled to the origin. */
    REG_BG0CNT = (unsigned short)(3 | BG_CHARBLOCK << 2 | BG_SCREENBLOCK << 8);
}

static void showAffineBackground(void) {
    load(VRAM + AFF_CHARBLOCK * 0x2000, affTiles, affTilesLen, affTilesCompression);
    load(VRAM + AFF_SCREENBLOCK * 0x400, affMap, affMapLen, affMapCompression);
    copy16(BG_PALETTE + affPaletteOffset, affPal, affPalLen);
    /* Priority 2, 128x128 without wrapping; the identity matrix at the origin. */
    REG_BG2CNT = (unsigned short)(2 | AFF_CHARBLOCK << 2 | AFF_SCREENBLOCK << 8);
    REG_BG2PA = 0x0100;
    REG_BG2PB = 0;
    REG_BG2PC = 0;
    REG_BG2PD = 0x0100;
    REG_BG2X = 0;
    REG_BG2Y = 0;
}

static void showSprite(void) {
    load(VRAM + OBJ_TILES, heroTiles, heroTilesLen, heroTilesCompression);
    copy16(OBJ_PALETTE + 16 * heroPaletteOffset, heroPal, heroPalLen);
    /* Object 0: at (0, 0), square 4bpp, 32x32, tile 0, priority 0, its bank. */
    OAM[0] = 0;
    OAM[1] = 2 << 14;
    OAM[2] = (unsigned short)(heroPaletteOffset << 12);
}

int main(void) {
    unsigned int i;
    /* Every object starts hidden: a cleared entry would show tile 0 at the origin. */
    for (i = 0; i < 128; ++i)
        OAM[4 * i] = 0x0200;

    if (LAYER == 1) {
        showRegularBackground();
        REG_DISPCNT = MODE_0 | BG0_ON;
    } else if (LAYER == 2) {
        showAffineBackground();
        BG_PALETTE[0] = affPal[0];
        REG_DISPCNT = MODE_1 | BG2_ON;
    } else if (LAYER == 3) {
        showSprite();
        BG_PALETTE[0] = heroPal[0];
        REG_DISPCNT = MODE_0 | OBJ_ON | OBJ_1D_MAPPING;
    } else {
        showRegularBackground();
        showAffineBackground();
        showSprite();
        REG_DISPCNT = MODE_1 | BG0_ON | BG2_ON | OBJ_ON | OBJ_1D_MAPPING;
    }
    for (;;) {
    }
}
