// The element table as Qt's model/view sees it: a thin model over the core's
// grid of text cells. No item objects: 100,000 rows cost nothing until shown.
#pragma once

#include <QAbstractTableModel>

#include "calc/grid.h"

class ElementTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ElementTableModel(kv::TextGrid& grid, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The grid was rebuilt behind the model's back (a calculation ran).
    void Refresh();

private:
    kv::TextGrid& grid_;
};
