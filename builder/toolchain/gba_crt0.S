@ The GBA start file of kilnorgba's toolchain: the cartridge entry, stacks, data copy, .bss clear,
@ constructors and the call of main.
@
@ Initialised data (.data) lives in EWRAM, not IWRAM: IWRAM holds only 32 KiB and the stacks,
@ while a single Mode 3 picture exported by lumaq as a non-const array is 76,800 bytes. EWRAM
@ (256 KiB) takes it with room to spare; code or data that must be fast can still be put in
@ IWRAM with __attribute__((section(".iwram"))), and that is copied here too.
@
@ SPDX-License-Identifier: MIT

    .syntax unified
    .arm
    .section .crt0, "ax", %progbits
    .align 2
    .global _start
    .type _start, %function
_start:
    @ The cartridge header (0x04..0xBF) follows the branch; gbafix writes its fields.
    b 1f
    .fill 188, 1, 0

1:  @ IRQ and supervisor stacks, then system mode, which shares the user mode's stack pointer
    @ and stays privileged.
    mov r0, #0x12
    msr cpsr_c, r0
    ldr sp, =__sp_irq
    mov r0, #0x13
    msr cpsr_c, r0
    ldr sp, =__sp_svc
    mov r0, #0x1F
    msr cpsr_c, r0
    ldr sp, =__sp_usr

    ldr r0, =__iwram_lma
    ldr r1, =__iwram_start
    ldr r2, =__iwram_end
    bl copy_words
    ldr r0, =__data_lma
    ldr r1, =__data_start
    ldr r2, =__data_end
    bl copy_words

    ldr r1, =__bss_start__
    ldr r2, =__bss_end__
    mov r0, #0
2:  cmp r1, r2
    strlo r0, [r1], #4
    blo 2b

    @ ARMv4T has no blx: "mov lr, pc; bx" calls ARM and Thumb code alike.
    ldr r3, =__libc_init_array
    mov lr, pc
    bx r3
    mov r0, #0
    mov r1, #0
    ldr r3, =main
    mov lr, pc
    bx r3
    @ A GBA program has nowhere to return to.
3:  b 3b

@ Copies words from r0 to r1 until r1 reaches r2; sections are padded to 4 by the linker script.
copy_words:
    cmp r1, r2
    ldrlo r3, [r0], #4
    strlo r3, [r1], #4
    blo copy_words
    bx lr
    .ltorg

@ __libc_init_array calls _init and exit calls _fini; without crti.o they are empty here.
    .section .text._init, "ax", %progbits
    .align 2
    .weak _init
    .type _init, %function
_init:
    bx lr
    .weak _fini
    .type _fini, %function
_fini:
    bx lr
