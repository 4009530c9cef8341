# What the kit's examples share: where the kit's start file, linker script and gbafix are, and the
# rules that compile, link and finish a ROM with Debian's arm-none-eabi tools.
#
# An example sets ROM (the .gba file), OBJECTS, TITLE (at most 12 characters) and GAMECODE (4),
# then includes this file. Everything here can be set on make's command line:
#   make KIT=<build>/builder/devkitadv LUMAQC=<build>/cli/lumaqc
#
# SPDX-License-Identifier: MIT

LUMAQC ?= lumaqc

# The kit's toolchain tree: beside an installed lumaqc (../lib/gba-bitmap-kit/devkitadv), in the
# build folder of a lumaqc built from source (../builder/devkitadv), else the system's.
LUMAQC_FOLDER := $(dir $(realpath $(firstword $(shell command -v $(LUMAQC) 2>/dev/null))))
KIT ?= $(firstword $(wildcard $(addprefix $(LUMAQC_FOLDER),../lib/gba-bitmap-kit/devkitadv \
                                                         ../builder/devkitadv)) \
                   /usr/lib/gba-bitmap-kit/devkitadv)
CRT0 := $(KIT)/lib/gba_crt0.S
LDSCRIPT := $(KIT)/lib/gba.ld
GBAFIX := $(KIT)/tools/gbafix

CROSS ?= arm-none-eabi-
CC := $(CROSS)gcc
OBJCOPY := $(CROSS)objcopy

# The GBA's ARM7TDMI; Thumb code runs fastest from the cartridge's 16-bit bus.
ARCH := -mcpu=arm7tdmi -mthumb -mthumb-interwork
CFLAGS ?= -O2 -Wall -Wextra
ALL_CFLAGS := $(ARCH) -ffunction-sections -fdata-sections $(CFLAGS)
# Pictures nobody uses are dropped from the ROM: each array has a section of its own.
ALL_LDFLAGS := $(ARCH) -specs=nosys.specs -nostartfiles -T $(LDSCRIPT) -Wl,--gc-sections \
               -Wl,--no-warn-rwx-segments $(LDFLAGS)

%.o: %.c
	$(CC) $(ALL_CFLAGS) -c $< -o $@

%.o: %.s
	$(CC) $(ARCH) -c $< -o $@

$(ROM:.gba=.elf): $(OBJECTS) $(CRT0) $(LDSCRIPT)
	$(CC) $(ALL_LDFLAGS) $(CRT0) $(OBJECTS) -o $@

# The cartridge header: the boot logo, title, game code and check that the console's boot wants.
$(ROM): $(ROM:.gba=.elf)
	$(OBJCOPY) -O binary $< $@
	$(GBAFIX) $@ -t$(TITLE) -c$(GAMECODE)

.PHONY: clean
clean:
	rm -f $(ROM) $(ROM:.gba=.elf) $(OBJECTS) $(GENERATED)
