#include "icons.h"

#include <QFile>
#include <QString>

namespace plat::qtui {

QIcon Icons::Get(int id) {
    const auto found = cache_.find(id);
    if (found != cache_.end())
        return found->second;
    QIcon icon;
    const QString base = QStringLiteral(":/icons/%1").arg(id);
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString file = QStringLiteral("%1-%2.png").arg(base).arg(size);
        if (QFile::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    cache_.emplace(id, icon);
    return icon;
}

}  // namespace plat::qtui
