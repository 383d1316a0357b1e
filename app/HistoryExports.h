#pragma once

// The program's exported entry points that open the history windows, for a
// host that loads the program's symbols. ELF has no export ordinals: the
// names alone identify them. Each returns when its window closes; nothing
// opens while no frame's services are current (CurrentInstance<IFrameServices>).
extern "C" {
void _AlbumHistory();
void _ContactHistory();
void _ImageHistory();
void _InviteHistory();
}
