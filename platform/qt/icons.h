// Icons by resource id. The program embeds its icons as Qt resources named
// ":/icons/<id>-<size>.png", one file per size.
#pragma once

#include <QIcon>
#include <map>

namespace plat::qtui {

class Icons {
  public:
    // An empty icon when the program has none with that id. A size is decoded only when
    // it is first asked for, so a start does not decode every size of every icon.
    QIcon Get(int id);

  private:
    std::map<int, QIcon> cache_;
};

}  // namespace plat::qtui
