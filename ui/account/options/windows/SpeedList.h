#pragma once

class QComboBox;

// The three connection speeds in their fixed order (modem, cable/DSL, LAN),
// each carrying the most connections it allows as its item data; shared by
// the "Preparing media files" notice and the Media Streams page.
void FillSpeedList(QComboBox& list);
