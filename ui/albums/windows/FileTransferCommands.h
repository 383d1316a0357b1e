#pragma once

#include <string>
#include <vector>

class CLiveOption;
class QWidget;

// The thumbnail view's "&Copy Selected" and "&Move Selected" commands, to an
// album (the album chooser, "&New..." shown, the last target preselected) or
// to a disk folder (the folder chooser on the last copy folder). The shown
// album is the source of a move between albums. Answers the files whose
// sources a move to a folder may now delete: those whose copy stands in the
// folder, never one answered No, failed or in that folder already.
std::vector<std::string> CopyOrMoveFiles(const std::vector<std::string>& files, bool toAlbum, bool move,
                                         const std::string& shownAlbumGuid, CLiveOption* settings,
                                         QWidget* parent);
