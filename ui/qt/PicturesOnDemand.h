// An icon of picture files, read when it is first drawn or asked about,
// not when it is made: a window that never shows a picture (the
// application's icon where the platform shows none, a window made hidden)
// never reads it.
#pragma once

#include <QIcon>
#include <QSize>
#include <QString>
#include <utility>
#include <vector>

namespace ranvel::ui {

// Each file with the size of its picture, as QIcon::addFile takes them.
using PictureFiles = std::vector<std::pair<QString, QSize>>;

// The icon that QIcon::addFile would make of `files`, in every mode and
// state the same, with the files read at its first use.
QIcon PicturesOnDemand(PictureFiles files);

}  // namespace ranvel::ui
