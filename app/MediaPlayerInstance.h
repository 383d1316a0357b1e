#pragma once

class CLiveOption;
class CMediaPlayerWnd;

// The program's single media player: made on first use with the player's
// options of the global settings, which it writes back when it is
// destroyed at shut-down. Null without a widget application (a program
// without windows has no player).
CMediaPlayerWnd* GetMediaPlayerWnd(CLiveOption& globalSettings);
// The player when it was made, else null.
CMediaPlayerWnd* FindMediaPlayerWnd();
void DestroyMediaPlayerWnd(CLiveOption& globalSettings);
