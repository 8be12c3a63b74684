#pragma once
// A key store in memory that counts its writes and can be told to fail, for
// tests of what lives in the registry stand-in.
#include "platform/key_store/key_store.h"

#include <QMap>
#include <QPair>

namespace tovra::test {

class FakeKeyStore final : public platform::KeyStore {
public:
    std::optional<platform::KeyValue> value(const QString& keyPath, const QString& name) const override
    {
        if (failReads)
            throw platform::KeyStoreError("key store: unreadable (test)");
        auto it = values.constFind({keyPath.toLower(), name.toLower()});
        if (it == values.constEnd())
            return std::nullopt;
        return *it;
    }
    void setValue(const QString& keyPath, const QString& name, const platform::KeyValue& value) override
    {
        if (failWrites)
            throw platform::KeyStoreError("key store: unwritable (test)");
        ++writes;
        values.insert({keyPath.toLower(), name.toLower()}, value);
    }
    void removeValue(const QString& keyPath, const QString& name) override
    {
        if (failWrites)
            throw platform::KeyStoreError("key store: unwritable (test)");
        if (values.remove({keyPath.toLower(), name.toLower()}) > 0)
            ++writes;
    }

    QMap<QPair<QString, QString>, platform::KeyValue> values;
    int writes = 0;
    bool failReads = false;
    bool failWrites = false;
};

} // namespace tovra::test
