/*
 * Typed settings are kept in an INI file through QSettings, whose values come back as text. The
 * setters wrap their value in a QVariant and pass it to setValue, which encodes it, stores it and
 * syncs the file while holding the mutex. The typed getters ask objectForKey, which locks for the
 * lookup and decodes, and then convert their own copy with the lock released. The mutex is not
 * recursive, so syncLocked expects it to be held already, and code that holds it must not call a
 * public method that locks.
 */
#include "UserDefaults.h"

#include "DebugLog.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace vorla {

namespace {

// An INI file gives every plain value back as text, so a value of another
// type carries its type in front ("bool:true", "int:42", "double:0.5"); text
// is written as it is, unless it starts like a typed value itself. Data keeps
// its type in the file through QSettings' own "@ByteArray(...)" form. Text
// without a type, as someone may write by hand, reads as text; the typed
// getters still read "2" as 2.
const QString boolTag = QStringLiteral("bool:");
const QString integerTag = QStringLiteral("int:");
const QString doubleTag = QStringLiteral("double:");
const QString stringTag = QStringLiteral("string:");

// The string tag counts too: the text "string:a" is stored as "string:string:a", and decode, which
// strips one tag, gives the original back.
bool startsWithTag(const QString& text) {
    for (const QString* tag : {&boolTag, &integerTag, &doubleTag, &stringTag})
        if (text.startsWith(*tag))
            return true;
    return false;
}

// Must stay the inverse of decode: a tag added here needs its branch there and its place in
// startsWithTag, or text that happens to begin with it would change type when read back.
QVariant encode(const QVariant& value) {
    switch (value.metaType().id()) {
        case QMetaType::Bool:
            return boolTag + (value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        case QMetaType::LongLong:
            return integerTag + QString::number(value.toLongLong());
        case QMetaType::Double:
            // 17 significant digits give the same double back.
            return doubleTag + QString::number(value.toDouble(), 'g', 17);
        case QMetaType::QString: {
            QString text = value.toString();
            // The text "int:5" becomes "string:int:5" and so does not come back as the number 5;
            // "hello" is stored unchanged.
            return startsWithTag(text) ? QVariant(stringTag + text) : QVariant(text);
        }
        default:
            return value;
    }
}

// A tag counts only when what follows it is valid. "int:abc", "bool:maybe" or an integer too large
// for 64 bits falls through to the end and is returned whole, tag included, as text.
QVariant decode(const QVariant& stored) {
    if (stored.metaType().id() != QMetaType::QString)
        return stored;
    QString text = stored.toString();
    if (text.startsWith(boolTag)) {
        QStringView rest = QStringView(text).mid(boolTag.size());
        if (rest == u"true")
            return true;
        if (rest == u"false")
            return false;
    } else if (text.startsWith(integerTag)) {
        bool ok = false;
        qlonglong number = QStringView(text).mid(integerTag.size()).toLongLong(&ok);
        if (ok)
            return number;
    } else if (text.startsWith(doubleTag)) {
        bool ok = false;
        double number = QStringView(text).mid(doubleTag.size()).toDouble(&ok);
        if (ok)
            return number;
    } else if (text.startsWith(stringTag)) {
        return text.mid(stringTag.size());
    }
    return text;
}

// QSettings answers its own change with a posted event that writes the file
// later, on the thread that made it, outside our lock; every change here is
// written at once under the lock instead, so that event is dropped.
class LockedSettings final : public QSettings {
  public:
    using QSettings::QSettings;

  protected:
    // With this event swallowed, a change reaches the file at the next sync(), so each method that
    // changes settings_ has to call syncLocked before it releases the mutex.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest)
            return true;
        return QSettings::event(event);
    }
};

// Converting a double outside the range of long long is undefined behaviour in C++, so such values
// are pinned to the nearest limit and NaN becomes 0 before the cast.
long long truncated(double value) {
    if (std::isnan(value))
        return 0;
    // The literal is 2^63 as a double. The largest long long, 2^63 - 1, has no exact double, hence
    // >=: the next double below, 2^63 - 1024, still fits.
    if (value >= 9.2233720368547758e18)
        return std::numeric_limits<long long>::max();
    if (value <= -9.2233720368547758e18)
        return std::numeric_limits<long long>::min();
    // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<long long>(value);
}

}  // namespace

// Built on the first call, which C++ makes safe among threads. The path is worked out only then,
// so VORLA_SETTINGS must be set before the first use.
UserDefaults& UserDefaults::standard() {
    static UserDefaults defaults(standardFilePath());
    return defaults;
}

QString UserDefaults::standardFilePath() {
    QString path = qEnvironmentVariable("VORLA_SETTINGS");
    // A variable that is set but empty counts as not set.
    if (!path.isEmpty())
        return path;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Vorla/Vorla.conf");
}

UserDefaults::UserDefaults(const QString& filePath) {
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    settings_ = std::make_unique<LockedSettings>(filePath, QSettings::IniFormat);
}

UserDefaults::~UserDefaults() {
    synchronize();
}

bool UserDefaults::boolForKey(const QString& key) const {
    QVariant value = objectForKey(key);
    switch (value.metaType().id()) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::LongLong:
            return value.toLongLong() != 0;
        case QMetaType::Double:
            return value.toDouble() != 0;
        case QMetaType::QString: {
            QString text = value.toString().trimmed().toLower();
            if (text == u"true" || text == u"yes")
                return true;
            // Text that is no number converts to 0, so "no" and "false" read as false, while "2"
            // and "0.5" read as true.
            return text.toDouble() != 0;
        }
        default:
            return false;
    }
}

long long UserDefaults::integerForKey(const QString& key) const {
    QVariant value = objectForKey(key);
    switch (value.metaType().id()) {
        case QMetaType::Bool:
            return value.toBool() ? 1 : 0;
        case QMetaType::LongLong:
            return value.toLongLong();
        case QMetaType::Double:
            return truncated(value.toDouble());
        case QMetaType::QString: {
            QString text = value.toString().trimmed();
            bool ok = false;
            // Tried as an integer first, since a double would round large values:
            // "9007199254740993" keeps its last digit. "2.9" fails here and gives 2 by way of
            // double; "abc" gives 0.
            long long number = text.toLongLong(&ok);
            return ok ? number : truncated(text.toDouble());
        }
        default:
            return 0;
    }
}

double UserDefaults::doubleForKey(const QString& key) const {
    QVariant value = objectForKey(key);
    switch (value.metaType().id()) {
        case QMetaType::Bool:
            return value.toBool() ? 1.0 : 0.0;
        case QMetaType::LongLong:
            return static_cast<double>(value.toLongLong());
        case QMetaType::Double:
            return value.toDouble();
        case QMetaType::QString:
            return value.toString().trimmed().toDouble();
        default:
            return 0.0;
    }
}

QString UserDefaults::stringForKey(const QString& key) const {
    QVariant value = objectForKey(key);
    switch (value.metaType().id()) {
        case QMetaType::QString:
            return value.toString();
        case QMetaType::LongLong:
            return QString::number(value.toLongLong());
        case QMetaType::Double:
            // All 17 digits appear in the text, so a stored 0.1 reads as "0.10000000000000001".
            return QString::number(value.toDouble(), 'g', 17);
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        default:
            return {};
    }
}

QByteArray UserDefaults::dataForKey(const QString& key) const {
    QVariant value = objectForKey(key);
    if (value.metaType().id() == QMetaType::QByteArray)
        return value.toByteArray();
    return {};
}

QVariant UserDefaults::objectForKey(const QString& key) const {
    std::lock_guard lock(mutex_);
    QVariant stored = settings_->value(key);
    // An invalid QVariant has none of the types the getters switch on, which is how an absent key
    // ends in their default branch.
    if (!stored.isValid())
        return {};
    return decode(stored);
}

bool UserDefaults::hasObjectForKey(const QString& key) const {
    std::lock_guard lock(mutex_);
    return settings_->contains(key);
}

void UserDefaults::setBool(const QString& key, bool value) {
    setValue(key, QVariant(value));
}

void UserDefaults::setInteger(const QString& key, long long value) {
    // encode tags integers of the LongLong type only; a plain int in the QVariant would be stored
    // without a tag and read back from the file as text.
    setValue(key, QVariant(static_cast<qlonglong>(value)));
}

void UserDefaults::setDouble(const QString& key, double value) {
    setValue(key, QVariant(value));
}

void UserDefaults::setString(const QString& key, const QString& value) {
    setValue(key, QVariant(value));
}

void UserDefaults::setData(const QString& key, const QByteArray& value) {
    setValue(key, QVariant(value));
}

void UserDefaults::removeObjectForKey(const QString& key) {
    std::lock_guard lock(mutex_);
    // QSettings removes the keys below this one as well: removing "window" also removes
    // "window/width".
    settings_->remove(key);
    syncLocked();
}

void UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    syncLocked();
}

QString UserDefaults::filePath() const {
    std::lock_guard lock(mutex_);
    return settings_->fileName();
}

void UserDefaults::setValue(const QString& key, const QVariant& value) {
    std::lock_guard lock(mutex_);
    // Storing and syncing share one locked section, so no other thread can read or change the
    // store between the two.
    settings_->setValue(key, encode(value));
    syncLocked();
}

// Every change goes to the file at once: settings change seldom, and a crash
// or a killed process then loses none of them.
void UserDefaults::syncLocked() {
    // sync() also takes in changes that other processes have made to the file since the last one.
    settings_->sync();
    // The log is the only sign of a failed write, as the setters return nothing to their callers.
    if (settings_->status() != QSettings::NoError)
        debugLog(QStringLiteral("UserDefaults: cannot write %1").arg(settings_->fileName()));
}

}  // namespace vorla
