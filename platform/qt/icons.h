// Icons by resource id. The program embeds its icons as Qt resources named
// ":/icons/<id>-<size>.png", one file per size.
#pragma once

#include <QIcon>
#include <map>
#include <memory>

namespace plat::qtui {

class Icons {
  public:
    Icons();
    ~Icons();
    Icons(const Icons&) = delete;
    Icons& operator=(const Icons&) = delete;

    // An empty icon when the program has none with that id. A size is decoded only when
    // it is first asked for, so a start does not decode every size of every icon.
    QIcon Get(int id);
    // The same icon, set as a window's icon: the sizes only the window manager takes are
    // decoded on a worker thread from now on, so that showing the window does not wait
    // for them.
    QIcon ForWindow(int id);

  private:
    struct Entry;
    Entry& Find(int id);
    std::map<int, std::unique_ptr<Entry>> cache_;
};

}  // namespace plat::qtui
