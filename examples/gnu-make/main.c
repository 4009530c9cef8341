/* Shows picture.png, which lumaqc turned into picture.s and picture.h: the BIOS unpacks the
 * bitmap straight into VRAM (LZ77UnCompVram or RLUnCompVram), in the mode the header names.
 *
 * SPDX-License-Identifier: MIT
 */
#include "picture.h"

#ifndef pictureBitmapCompression
#error "picture.h names no compression: make it with lumaqc --header"
#endif

#define REG_DISPCNT (*(volatile unsigned short*)0x04000000)
#define REG_VCOUNT (*(volatile unsigned short*)0x04000006)
#define REG_BG2PA (*(volatile short*)0x04000020)
#define REG_BG2PB (*(volatile short*)0x04000022)
#define REG_BG2PC (*(volatile short*)0x04000024)
#define REG_BG2PD (*(volatile short*)0x04000026)
#define BG2_ENABLE 0x0400
#define PALETTE ((volatile unsigned short*)0x05000000)
#define VRAM ((volatile unsigned short*)0x06000000)

/* The BIOS's decompression calls; the number goes in the comment field of the SWI, which in ARM
 * code sits 16 bits higher. They write VRAM 16 bits at a time, as VRAM wants. */
#ifdef __thumb__
#define SWI(number) "swi " #number
#else
#define SWI(number) "swi " #number " << 16"
#endif

/* Copies `count` halfwords: VRAM and palette RAM take 16-bit writes, and an 8-bit one would write
 * both bytes of the halfword. */
static inline void CopyHalfwords(volatile unsigned short* destination, const void* source,
                                 unsigned int count) {
    const unsigned short* from = (const unsigned short*)source;
    unsigned int i;
    for (i = 0; i < count; ++i)
        destination[i] = from[i];
}

/* Unpacks a BIOS stream: r0 the stream, r1 the destination. */
#define BIOS_UNPACK(number, source, destination)                                                   \
    do {                                                                                           \
        register const void* r0 __asm__("r0") = (source);                                          \
        register volatile void* r1 __asm__("r1") = (destination);                                  \
        __asm__ volatile(SWI(number) : "+r"(r0), "+r"(r1) : : "r2", "r3", "r12", "memory");        \
    } while (0)

int main(void) {
#if pictureMode == 4
    CopyHalfwords(PALETTE, picturePal, 256);
#endif
#if pictureBitmapCompression == 0x10
    BIOS_UNPACK(0x12, pictureBitmap, VRAM); /* LZ77UnCompVram */
#elif pictureBitmapCompression == 0x30
    BIOS_UNPACK(0x15, pictureBitmap, VRAM); /* RLUnCompVram */
#else
    CopyHalfwords(VRAM, pictureBitmap, pictureBitmapLen / 2);
#endif
    /* The bitmap modes draw background 2 through its affine matrix: one pixel a pixel. */
    REG_BG2PA = 0x100;
    REG_BG2PB = 0;
    REG_BG2PC = 0;
    REG_BG2PD = 0x100;
    REG_DISPCNT = pictureMode | BG2_ENABLE;
    for (;;) {
        while (REG_VCOUNT >= 160) {
        }
        while (REG_VCOUNT < 160) {
        }
    }
}
