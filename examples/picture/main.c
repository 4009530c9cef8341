/* Shows the picture that ee.dat holds, in GBA Mode 3, 4 or 5.
 *
 * kilnorgba joins ee.dat to the end of the ROM image, where the linker script puts the symbol
 * __rom_end__. ee.dat is a 4-byte little-endian mode number (3, 4 or 5) followed by lumaq's raw
 * binary export of that mode: 76800 bytes of colours in Mode 3, the 512-byte palette and 38400
 * bytes of palette indices in Mode 4, 40960 bytes of colours in Mode 5.
 *
 * SPDX-License-Identifier: MIT
 */

#define REG_DISPCNT (*(volatile unsigned short*)0x04000000)
#define BG2_ENABLE 0x0400
#define PALETTE ((volatile unsigned short*)0x05000000)
#define VRAM ((volatile unsigned short*)0x06000000)

extern const unsigned char __rom_end__[];

int main(void) {
    const unsigned int mode = *(const unsigned int*)__rom_end__;
    const unsigned short* data = (const unsigned short*)(__rom_end__ + 4);
    unsigned int halfwords = 76800 / 2;
    unsigned int i;

    if (mode == 4) {
        for (i = 0; i < 256; ++i)
            PALETTE[i] = data[i];
        data += 256;
        halfwords = 38400 / 2;
    } else if (mode == 5) {
        halfwords = 40960 / 2;
    }
    /* VRAM takes 16-bit writes; 8-bit ones would write both bytes of the halfword. */
    for (i = 0; i < halfwords; ++i)
        VRAM[i] = data[i];
    REG_DISPCNT = (unsigned short)((mode == 4 || mode == 5 ? mode : 3) | BG2_ENABLE);
    for (;;) {
    }
}
