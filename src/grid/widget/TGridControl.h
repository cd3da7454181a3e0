#pragma once
// The grid control as a Qt widget: the on-screen face of one engine grid
// control (workbook, addressing state, dispatch table).

#include "grid/core/grid_control.h"

#include <QAbstractScrollArea>

#include <memory>

namespace grid {

class TGridControl : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TGridControl(QWidget *parent = nullptr);
    ~TGridControl() override;

    GridControl &engine() { return *engine_; }
    const GridControl &engine() const { return *engine_; }
    Dispatch &dispatch() { return *engine_; }

private:
    std::unique_ptr<GridControl> engine_;
};

} // namespace grid
