/* The CMake example's game: the title, a Mode 3 bitmap, for the first TITLE_FRAMES frames, then a
 * 256x256 4bpp background on BG0 with a 32x32 sprite on it at (SPRITE_X, SPRITE_Y).
 *
 * SPDX-License-Identifier: MIT
 */
#include "bg.h"
#include "hero.h"
#include "title.h"

#define REG_DISPCNT (*(volatile unsigned short*)0x04000000)
#define REG_VCOUNT (*(volatile unsigned short*)0x04000006)
#define REG_BG0CNT (*(volatile unsigned short*)0x04000008)
#define BG_PALETTE ((volatile unsigned short*)0x05000000)
#define OBJ_PALETTE ((volatile unsigned short*)0x05000200)
#define VRAM ((volatile unsigned short*)0x06000000)
#define OAM ((volatile unsigned short*)0x07000000)

#define MODE_0 0x0000
#define MODE_3 0x0003
#define OBJ_1D_MAPPING 0x0040
#define BG0_ON 0x0100
#define BG2_ON 0x0400
#define OBJ_ON 0x1000

#define SCREEN_HEIGHT 160
#define TITLE_FRAMES 90
#define BG_CHARBLOCK 0
#define BG_SCREENBLOCK 28
#define OBJ_TILES 0x8000 /* halfwords: 0x06010000, the objects' tiles in Modes 0 to 2 */
#define SPRITE_X 104
#define SPRITE_Y 64

/* VRAM and palette memory take 16-bit writes; byte writes would fill both bytes. */
static void copy16(volatile unsigned short* to, const void* from, unsigned int bytes) {
    const unsigned short* source = (const unsigned short*)from;
    unsigned int i;
    for (i = 0; i < bytes / 2; ++i)
        to[i] = source[i];
}

/* Waits for the start of the next vertical blank: one frame. */
static void waitFrame(void) {
    while (REG_VCOUNT >= SCREEN_HEIGHT) {
    }
    while (REG_VCOUNT < SCREEN_HEIGHT) {
    }
}

int main(void) {
    unsigned int i;
    copy16(VRAM, titleBitmap, titleBitmapLen);
    REG_DISPCNT = MODE_3 | BG2_ON;
    for (i = 0; i < TITLE_FRAMES; ++i)
        waitFrame();

    REG_DISPCNT = MODE_0; /* nothing shows while VRAM changes from bitmap to tiles */
    /* Every object hidden: a cleared entry would show tile 0 at the origin. */
    for (i = 0; i < 128; ++i)
        OAM[4 * i] = 0x0200;
    copy16(VRAM + BG_CHARBLOCK * 0x2000, bgTiles, bgTilesLen);
    copy16(VRAM + BG_SCREENBLOCK * 0x400, bgMap, bgMapLen);
    copy16(BG_PALETTE, bgPal, bgPalLen);
    REG_BG0CNT = (unsigned short)(BG_CHARBLOCK << 2 | BG_SCREENBLOCK << 8);

    copy16(VRAM + OBJ_TILES, heroTiles, heroTilesLen);
    copy16(OBJ_PALETTE + 16 * heroPaletteOffset, heroPal, heroPalLen);
    /* Object 0: square 4bpp, 32x32, tile 0, its bank. */
    OAM[0] = SPRITE_Y;
    OAM[1] = (unsigned short)(2 << 14 | SPRITE_X);
    OAM[2] = (unsigned short)(heroPaletteOffset << 12);
    REG_DISPCNT = MODE_0 | BG0_ON | OBJ_ON | OBJ_1D_MAPPING;
    for (;;) {
    }
}
