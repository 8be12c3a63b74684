#pragma once
// The memory card's state: the process-wide memory figure as a shown value
// and unit. While the card lives it polls the figure (see MemoryPoll); a
// press asks the core to collect garbage.
#include "views/dashboard/card_model.h"

#include <memory>

namespace tovra {

class MemoryPoll;

class MemoryInfoModel : public CardModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double bytes READ bytes NOTIFY changed)
    Q_PROPERTY(QString value READ value NOTIFY changed)
    Q_PROPERTY(QString unit READ unit NOTIFY changed)
    Q_PROPERTY(bool polling READ polling CONSTANT)

public:
    explicit MemoryInfoModel(QObject* parent = nullptr);
    ~MemoryInfoModel() override;

    double bytes() const;
    QString value() const { return value_; }
    QString unit() const { return unit_; }
    bool polling() const { return poll_ != nullptr; }

    // Not awaited; a failure is logged.
    Q_INVOKABLE void requestGc();

Q_SIGNALS:
    void changed();

private:
    void show();

    QString value_, unit_;
    std::unique_ptr<MemoryPoll> poll_;
};

} // namespace tovra
