#pragma once
// Inside the shell only: the rows of a list view. Cells keep the program's GBK
// bytes exactly as written, beside the text shown, so reads never convert.
#include <QAbstractTableModel>
#include <QStringList>
#include <string>
#include <vector>

namespace shell {

class ListViewModel : public QAbstractTableModel {
 public:
  ListViewModel(QObject* parent, QStringList captions, std::vector<Qt::Alignment> aligns);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  int add_row();
  // Out-of-range rows or columns are ignored.
  void set_cell(int row, int column, std::string gbk);
  const std::string& cell(int row, int column) const;  // "" outside the range
  void remove_row(int row);                            // out of range: nothing
  void clear();

 private:
  struct Row {
    std::vector<std::string> bytes;
    std::vector<QString> shown;
  };
  QStringList captions_;
  std::vector<Qt::Alignment> aligns_;
  std::vector<Row> rows_;
};

}  // namespace shell
