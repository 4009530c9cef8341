# What the kit's examples share: where the kit's start file, linker script and gbafix are, and the
# rules that compile, link and finish a ROM with Debian's arm-none-eabi tools.
#
# An example sets ROM (the .gba file), OBJECTS, TITLE (at most 12 characters) and GAMECODE (4),
# then includes this file. Everything here can be set on make's command line:
#   make KIT=<build>/builder/devkitadv LUMAQC=<build>/cli/lumaqc
# Installed with the kit as <prefix>/share/lumaqc/gba.mk, for any project's Makefile.
#
# Pictures with no rule of their own: list them in PICTURES (NAME for NAME.png), each converted
# with LUMAQCFLAGS and LUMAQCFLAGS_NAME into NAME.s and NAME.h, and add NAME.o to OBJECTS; those
# in GRIT_PICTURES go through grit's front instead, with their NAME.grit beside them read as grit
# reads it. Each conversion writes a dependency file, so an edit of a picture or of its option
# file converts it again; outputs whose bytes did not change are left alone, so nothing that
# includes them is compiled again.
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

# Each C object's dependency file (NAME.d) names the headers it includes; the first build needs
# the pictures' headers before any C file.
%.o: %.c | $(PICTURES:=.h) $(GRIT_PICTURES:=.h)
	$(CC) $(ALL_CFLAGS) -MMD -MP -c $< -o $@

%.o: %.s
	$(CC) $(ARCH) -c $< -o $@

# A conversion's own target is a stamp; the files it writes follow it with an empty recipe, after
# which make looks at their times again: a file lumaqc left alone is still older than what was
# built from it. NAME.d, lumaqc's dependency file, names the picture and its option files.
LUMAQC_DEPFLAGS = -MD -MP -MQ $@
define LUMAQC_PICTURE_RULE
$(1).stamp: $(1).png
	$$(LUMAQC) -q -f s -H $$(LUMAQCFLAGS) $$(LUMAQCFLAGS_$(1)) -o $(1).s $$< $$(LUMAQC_DEPFLAGS)
	@touch $$@
$(1).s $(1).h: $(1).stamp ;
endef
define LUMAQC_GRIT_RULE
$(1).stamp: $(1).png
	$$(LUMAQC) --grit $$< -fts -fh $$(GRITFLAGS) -o $(1).s $$(LUMAQC_DEPFLAGS)
	@touch $$@
$(1).s $(1).h: $(1).stamp ;
endef
$(foreach picture,$(PICTURES),$(eval $(call LUMAQC_PICTURE_RULE,$(picture))))
$(foreach picture,$(GRIT_PICTURES),$(eval $(call LUMAQC_GRIT_RULE,$(picture))))
GENERATED += $(foreach p,$(PICTURES) $(GRIT_PICTURES),$(p).s $(p).h $(p).stamp $(p).d)

$(ROM:.gba=.elf): $(OBJECTS) $(CRT0) $(LDSCRIPT)
	$(CC) $(ALL_LDFLAGS) $(CRT0) $(OBJECTS) -o $@

# The cartridge header: the boot logo, title, game code and check that the console's boot wants.
$(ROM): $(ROM:.gba=.elf)
	$(OBJCOPY) -O binary $< $@
	$(GBAFIX) $@ -t$(TITLE) -c$(GAMECODE)

.PHONY: clean
clean:
	rm -f $(ROM) $(ROM:.gba=.elf) $(OBJECTS) $(OBJECTS:.o=.d) $(GENERATED)

-include $(OBJECTS:.o=.d)
