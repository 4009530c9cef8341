/* Shows one of four pictures converted by grit's rule, reading only the arrays and lengths that
 * grit's headers declare (NAMETiles, NAMEMap, NAMEPal and their ...Len), as a game written for
 * grit does:
 *   LAYER=1  bg     256x256 4bpp background, screenblock map (-mLs), on BG0;
 *   LAYER=2  title  240x160 4bpp background, flat 30x20 map (-mLf) copied into a screenblock;
 *   LAYER=3  aff    128x128 8bpp affine background, tiles and map LZ77 (-gzl -mzl), on BG2;
 *   LAYER=4  hero   32x32 4bpp sprite, black its colour key (-gT000000);
 *   LAYER=5  karts  two 32x32 4bpp sprites drawn in banks 1 and 2 of the file's palette.
 * Each is drawn at the screen's origin over a backdrop of its palette's entry 0.
 *
 * SPDX-License-Identifier: MIT
 */
#include "aff.h"
#include "bg.h"
#include "hero.h"
#include "karts.h"
#include "title.h"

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

/* Character blocks are 16 KiB, screenblocks 2 KiB, from VRAM's start. */
#define CHARBLOCK 0
#define SCREENBLOCK 28
#define AFF_CHARBLOCK 2
#define AFF_SCREENBLOCK 24
#define OBJ_TILES 0x8000 /* halfwords: 0x06010000, the objects' tiles in Modes 0 to 2 */
#define SCREENBLOCK_SIDE 32
#define TITLE_MAP_WIDTH 30 /* 240 pixels of 8x8 tiles: the width of the flat map */
#define TITLE_MAP_HEIGHT 20

#ifndef LAYER
#define LAYER 1
#endif

#ifdef __thumb__
#define SWI(number) "swi " #number
#else
#define SWI(number) "swi " #number " << 16"
#endif

/* LZ77UnCompVram: r0 the stream, r1 the destination, written 16 bits at a time. */
static void unpackLz77(volatile void* to, const void* from) {
    register const void* r0 __asm__("r0") = from;
    register volatile void* r1 __asm__("r1") = to;
    __asm__ volatile(SWI(0x12) : "+r"(r0), "+r"(r1) : : "r2", "r3", "r12", "memory");
}

/* VRAM and palette memory take 16-bit writes; byte writes would fill both bytes. */
static void copy16(volatile unsigned short* to, const void* from, unsigned int bytes) {
    const unsigned short* source = (const unsigned short*)from;
    unsigned int i;
    for (i = 0; i < bytes / 2; ++i)
        to[i] = source[i];
}

static void showScreenblockMap(void) {
    copy16(VRAM + CHARBLOCK * 0x2000, bgTiles, bgTilesLen);
    copy16(VRAM + SCREENBLOCK * 0x400, bgMap, bgMapLen);
    copy16(BG_PALETTE, bgPal, bgPalLen);
    REG_BG0CNT = (unsigned short)(CHARBLOCK << 2 | SCREENBLOCK << 8);
    REG_DISPCNT = MODE_0 | BG0_ON;
}

static void showFlatMap(void) {
    const unsigned short* map = (const unsigned short*)titleMap;
    unsigned int row;
    copy16(VRAM + CHARBLOCK * 0x2000, titleTiles, titleTilesLen);
    /* The flat map is as wide as the picture; the screenblock is 32 entries wide. */
    for (row = 0; row < TITLE_MAP_HEIGHT; ++row)
        copy16(VRAM + SCREENBLOCK * 0x400 + row * SCREENBLOCK_SIDE, map + row * TITLE_MAP_WIDTH,
               TITLE_MAP_WIDTH * 2);
    copy16(BG_PALETTE, titlePal, titlePalLen);
    REG_BG0CNT = (unsigned short)(CHARBLOCK << 2 | SCREENBLOCK << 8);
    REG_DISPCNT = MODE_0 | BG0_ON;
}

static void showAffineMap(void) {
    unpackLz77(VRAM + AFF_CHARBLOCK * 0x2000, affTiles);
    unpackLz77(VRAM + AFF_SCREENBLOCK * 0x400, affMap);
    copy16(BG_PALETTE, affPal, affPalLen);
    /* 128x128 without wrapping; the identity matrix at the origin. */
    REG_BG2CNT = (unsigned short)(AFF_CHARBLOCK << 2 | AFF_SCREENBLOCK << 8);
    REG_BG2PA = 0x0100;
    REG_BG2PB = 0;
    REG_BG2PC = 0;
    REG_BG2PD = 0x0100;
    REG_BG2X = 0;
    REG_BG2Y = 0;
    REG_DISPCNT = MODE_1 | BG2_ON;
}

static void showSprite(void) {
    copy16(VRAM + OBJ_TILES, heroTiles, heroTilesLen);
    copy16(OBJ_PALETTE, heroPal, heroPalLen);
    BG_PALETTE[0] = heroPal[0];
    /* Object 0: at (0, 0), square 4bpp, 32x32, tile 0, priority 0, bank 0. */
    OAM[0] = 0;
    OAM[1] = 2 << 14;
    OAM[2] = 0;
    REG_DISPCNT = MODE_0 | OBJ_ON | OBJ_1D_MAPPING;
}

/* The karts' tiles hold each index's low four bits; each sprite shows in its bank. */
static void showKarts(void) {
    copy16(VRAM + OBJ_TILES, kartsTiles, kartsTilesLen);
    copy16(OBJ_PALETTE, kartsPal, kartsPalLen);
    BG_PALETTE[0] = kartsPal[0];
    /* Objects 0 and 1: square 4bpp, 32x32, at (0, 0) and (32, 0), tiles 0 and 16, banks 1
     * and 2. */
    OAM[0] = 0;
    OAM[1] = 2 << 14;
    OAM[2] = 1 << 12;
    OAM[4] = 0;
    OAM[5] = 2 << 14 | 32;
    OAM[6] = 2 << 12 | 16;
    REG_DISPCNT = MODE_0 | OBJ_ON | OBJ_1D_MAPPING;
}

int main(void) {
    unsigned int i;
    /* Every object starts hidden: a cleared entry would show tile 0 at the origin. */
    for (i = 0; i < 128; ++i)
        OAM[4 * i] = 0x0200;
    if (LAYER == 2)
        showFlatMap();
    else if (LAYER == 3)
        showAffineMap();
    else if (LAYER == 4)
        showSprite();
    else if (LAYER == 5)
        showKarts();
    else
        showScreenblockMap();
    for (;;) {
    }
}
