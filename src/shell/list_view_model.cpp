/*
 * A flat table model for the shell's list views that stores each cell twice: as the program's GBK
 * bytes and as the converted QString that views show. Column count and per-column alignment are
 * fixed by the captions and aligns given at construction. Each change to the rows is wrapped in
 * Qt's matching begin/end notifications or dataChanged, so attached views stay in step. Reads of a
 * cell return the stored bytes, so text written and read back never passes through a conversion.
 */
#include "shell/list_view_model.h"

#include "shell/qt_text.h"

namespace shell {

ListViewModel::ListViewModel(QObject* parent, QStringList captions,
                             std::vector<Qt::Alignment> aligns)
    : QAbstractTableModel(parent), captions_(std::move(captions)), aligns_(std::move(aligns)) {}

int ListViewModel::rowCount(const QModelIndex& parent) const {
  // Only the invisible root has rows; any valid parent has none, which keeps the model a plain
  // table.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ListViewModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(captions_.size());
}

QVariant ListViewModel::data(const QModelIndex& index, int role) const {
  // Rejects indexes that a view may still hold after rows were removed.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const auto column = static_cast<std::size_t>(index.column());
  switch (role) {
    case Qt::DisplayRole:
    // The tooltip shows the same text as the cell.
    case Qt::ToolTipRole:
      return rows_[static_cast<std::size_t>(index.row())].shown[column];
    case Qt::TextAlignmentRole:
      // aligns_ needs an entry for each caption; the column's horizontal alignment is combined
      // with vertical centring.
      return QVariant::fromValue(aligns_[column] | Qt::AlignVCenter);
    default:
      return {};
  }
}

QVariant ListViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole) return captions_[section];
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(aligns_[static_cast<std::size_t>(section)] | Qt::AlignVCenter);
  return {};
}

int ListViewModel::add_row() {
  const int row = rowCount();
  beginInsertRows({}, row, row);
  Row r;
  // Every new row gets one empty cell per column, so set_cell and cell can index any in-range
  // column without resizing.
  r.bytes.resize(static_cast<std::size_t>(columnCount()));
  r.shown.resize(static_cast<std::size_t>(columnCount()));
  rows_.push_back(std::move(r));
  endInsertRows();
  return row;
}

void ListViewModel::set_cell(int row, int column, std::string gbk) {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
  Row& r = rows_[static_cast<std::size_t>(row)];
  const auto c = static_cast<std::size_t>(column);
  // Writing the same bytes again does nothing: there is no conversion and no dataChanged signal.
  if (r.bytes[c] == gbk) return;
  // Converts before gbk is moved into the row, because the move leaves gbk unspecified.
  r.shown[c] = qstring_from_gbk(gbk);
  r.bytes[c] = std::move(gbk);
  const QModelIndex at = index(row, column);
  Q_EMIT dataChanged(at, at, {Qt::DisplayRole});
}

const std::string& ListViewModel::cell(int row, int column) const {
  // Out-of-range reads return a reference to this lasting empty string, so the returned reference
  // never dangles.
  static const std::string empty;
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return empty;
  return rows_[static_cast<std::size_t>(row)].bytes[static_cast<std::size_t>(column)];
}

void ListViewModel::remove_row(int row) {
  if (row < 0 || row >= rowCount()) return;
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
}

void ListViewModel::clear() {
  // A reset rather than a row removal, so views drop every row in one step.
  beginResetModel();
  rows_.clear();
  endResetModel();
}

}  // namespace shell
