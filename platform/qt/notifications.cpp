/*
 * Sends desktop notifications over the session bus. Available() asks whether the service can be
 * reached; Show() packs the title, text and icon into one asynchronous Notify call and returns
 * without waiting, so the outcome arrives later through the event loop. A successful reply leaves
 * its id in lastId_, which the next call passes so that the new notification replaces the old one;
 * an error calls failed instead.
 */
#include "notifications.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QImage>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
constexpr int kImageSize = 64;

// The "image-data" hint: width, height, row stride, alpha, bits per sample, channels, and
// the pixels as RGBA bytes.
struct ImageData {
    QImage image;
};

QDBusArgument& operator<<(QDBusArgument& out, const ImageData& data) {
    const QImage& image = data.image;
    out.beginStructure();
    // The order and types must match the hint's signature, (iiibiiay). A 64 x 64 image has a
    // stride of 256 and sends 16384 bytes.
    out << image.width() << image.height() << static_cast<int>(image.bytesPerLine()) << true << 8
        << 4
        << QByteArray(reinterpret_cast<const char*>(image.constBits()),
                      static_cast<qsizetype>(image.sizeInBytes()));
    out.endStructure();
    return out;
}

// Only sent, never read back; Qt's registration asks for both directions.
const QDBusArgument& operator>>(const QDBusArgument& in, ImageData&) {
    return in;
}

}  // namespace

Q_DECLARE_METATYPE(ImageData)

namespace plat::qtui {

DesktopNotifications::DesktopNotifications() {
    // QtDBus can marshal a custom type inside a variant only once it is registered, so this must
    // precede the first Show().
    qDBusRegisterMetaType<ImageData>();
}

bool DesktopNotifications::Available() const {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names)
        return false;
    if (names->isServiceRegistered(kService))
        return true;
    // A service that is not running still counts if the bus can start it on demand.
    const QDBusReply<QStringList> startable = names->activatableServiceNames();
    return startable.isValid() && startable.value().contains(kService);
}

void DesktopNotifications::Show(const QString& appName, const QString& title, const QString& text,
                                const QIcon& icon, int ms, std::function<void()> failed) {
    QVariantMap hints;
    // This format fixes the byte order as R, G, B, A on every machine, with alpha not
    // premultiplied.
    const QImage image =
        icon.pixmap(kImageSize, kImageSize).toImage().convertToFormat(QImage::Format_RGBA8888);
    if (!image.isNull())
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(ImageData{image}));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("zembra"));
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // The service shows text as markup; ours is plain.
    call << appName << lastId_ << QString() << title << text.toHtmlEscaped() << QStringList()
         << hints << ms;
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), &context_);
    // With context_ as receiver and as the watcher's parent, a reply that comes after its
    // destruction no longer reaches the lambda, which uses this.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context_,
                     [this, watcher, failed = std::move(failed)] {
                         const QDBusPendingReply<unsigned> reply = *watcher;
                         watcher->deleteLater();
                         if (reply.isError()) {
                             if (failed)
                                 failed();
                             return;
                         }
                         lastId_ = reply.value();
                     });
}

}  // namespace plat::qtui
