// The resources of the completion popups.
#pragma once

#define IDE_BITMAP_KIND_ICONS 94 // the completion list's kind icons, one 16 x 15 cell for each letter A to P
