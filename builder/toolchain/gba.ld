/* The GBA linker script of kilnorgba's toolchain: ROM, IWRAM and EWRAM, and __rom_end__.
 *
 * Every ROM section is padded to 4 inside itself: objcopy -O binary writes no alignment that
 * lies between sections, so a pad outside them would be missing from main.gba, and ee.dat,
 * joined at its end, would sit off __rom_end__. Initialised data goes to EWRAM (see
 * gba_crt0.S). When a region overflows, ld stops with "region `NAME' overflowed by N bytes".
 *
 * SPDX-License-Identifier: MIT
 */

OUTPUT_FORMAT("elf32-littlearm")
OUTPUT_ARCH(arm)
ENTRY(_start)

MEMORY {
  rom   (rx)  : ORIGIN = 0x08000000, LENGTH = 32M
  iwram (rwx) : ORIGIN = 0x03000000, LENGTH = 32K
  ewram (rwx) : ORIGIN = 0x02000000, LENGTH = 256K
}

/* The stacks sit at the top of IWRAM; the BIOS owns 0x03007FF0..0x03007FFF. */
__sp_usr = 0x03007F00;
__sp_irq = 0x03007FA0;
__sp_svc = 0x03007FE0;
__stack_reserve = 0x1000;

SECTIONS {
  .text : {
    KEEP(*(.crt0))
    *(.text .text.* .stub .gnu.linkonce.t.*)
    KEEP(*(.init))
    KEEP(*(.fini))
    *(.glue_7 .glue_7t .vfp11_veneer .v4_bx)
    . = ALIGN(4);
  } >rom

  .rodata : {
    *(.rodata .rodata.* .gnu.linkonce.r.*)
    . = ALIGN(4);
  } >rom

  .ARM.extab : {
    *(.ARM.extab* .gnu.linkonce.armextab.*)
    . = ALIGN(4);
  } >rom

  .ARM.exidx : {
    __exidx_start = .;
    *(.ARM.exidx* .gnu.linkonce.armexidx.*)
    __exidx_end = .;
    . = ALIGN(4);
  } >rom

  .preinit_array : {
    PROVIDE_HIDDEN(__preinit_array_start = .);
    KEEP(*(.preinit_array))
    PROVIDE_HIDDEN(__preinit_array_end = .);
    . = ALIGN(4);
  } >rom

  .init_array : {
    PROVIDE_HIDDEN(__init_array_start = .);
    KEEP(*(SORT(.init_array.*)))
    KEEP(*(.init_array))
    PROVIDE_HIDDEN(__init_array_end = .);
    . = ALIGN(4);
  } >rom

  .fini_array : {
    PROVIDE_HIDDEN(__fini_array_start = .);
    KEEP(*(SORT(.fini_array.*)))
    KEEP(*(.fini_array))
    PROVIDE_HIDDEN(__fini_array_end = .);
    . = ALIGN(4);
  } >rom

  .iwram : {
    __iwram_start = .;
    *(.iwram .iwram.*)
    . = ALIGN(4);
    __iwram_end = .;
  } >iwram AT>rom
  __iwram_lma = LOADADDR(.iwram);

  .data : {
    __data_start = .;
    *(.data .data.* .gnu.linkonce.d.*)
    . = ALIGN(4);
    __data_end = .;
  } >ewram AT>rom
  __data_lma = LOADADDR(.data);

  /* The 4-aligned end of the image: the joined ee.dat begins here. */
  __rom_end__ = LOADADDR(.data) + SIZEOF(.data);

  .bss (NOLOAD) : {
    __bss_start__ = .;
    *(.bss .bss.* .gnu.linkonce.b.*)
    *(COMMON)
    . = ALIGN(4);
    __bss_end__ = .;
  } >ewram

  /* The heap of malloc (newlib's _sbrk in libnosys) starts here and grows through EWRAM. */
  end = .;
  __end__ = .;

  /DISCARD/ : { *(.note.GNU-stack) }
}

ASSERT(__iwram_end <= __sp_usr - __stack_reserve,
       "IWRAM overflow: static IWRAM code and data leave less than 4 KiB for the stacks")
