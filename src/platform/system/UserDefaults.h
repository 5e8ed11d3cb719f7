#pragma once
// The user-defaults store: typed values that know whether a key is absent.
// Backed by QSettings in ~/.config/Vorla/Vorla.conf; the environment variable
// VORLA_SETTINGS names another file (tests use it). Values written by one run
// are read by the next, with their types: every change is written to the file
// at once. Safe to use from any thread (one mutex guards the store).

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <mutex>

class QSettings;

namespace vorla {

class UserDefaults {
  public:
    static UserDefaults& standard();
    // The file of `standard()`: VORLA_SETTINGS when set, else
    // $XDG_CONFIG_HOME/Vorla/Vorla.conf.
    static QString standardFilePath();

    // A store on an explicit file, for tests.
    explicit UserDefaults(const QString& filePath);
    ~UserDefaults();

    // Absent keys read as false, 0, 0.0, an empty text and empty data. A value
    // of another type is converted: numbers and "true"/"yes" to Booleans,
    // Booleans to 1 or 0, doubles to integers by truncation, numbers to text,
    // numeric text to numbers; data is only read as data.
    bool boolForKey(const QString& key) const;
    long long integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;
    QByteArray dataForKey(const QString& key) const;

    // The stored value, or an invalid QVariant when the key is absent. Its
    // type is the one written: bool, qlonglong, double, QString or QByteArray.
    QVariant objectForKey(const QString& key) const;
    bool hasObjectForKey(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setInteger(const QString& key, long long value);
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setData(const QString& key, const QByteArray& value);
    void removeObjectForKey(const QString& key);

    // Writes pending values to the file.
    void synchronize();

    QString filePath() const;

  private:
    void setValue(const QString& key, const QVariant& value);
    void syncLocked();

    mutable std::mutex mutex_;
    std::unique_ptr<QSettings> settings_;
};

}  // namespace vorla
