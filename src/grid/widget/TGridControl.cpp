#include "grid/widget/TGridControl.h"

namespace grid {

TGridControl::TGridControl(QWidget *parent)
    : QAbstractScrollArea(parent), engine_(std::make_unique<GridControl>())
{
}

TGridControl::~TGridControl() = default;

} // namespace grid
