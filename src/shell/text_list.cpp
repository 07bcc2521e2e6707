/*
 * Checks 1-based list indices and raises the program's runtime error for any index outside
 * 1..size().
 */
#include "shell/text_list.h"

#include "shell/gbk_text.h"
#include "shell/runtime_error.h"

namespace shell {
namespace {

void check_index(long long index, std::size_t size) {
  if (index < 1) runtime_error(kErrorIndexBelowOne, gbk(u8"数组成员引用下标必须大于等于1"));
  // The cast is reached only with index >= 1, since the error before it never returns; an empty
  // list refuses every index.
  if (static_cast<unsigned long long>(index) > size)
    runtime_error(kErrorIndexTooLarge, gbk(u8"数组成员引用下标超出定义范围"));
}

}  // namespace

const std::string& TextList::at(long long index) const {
  check_index(index, items_.size());
  return items_[static_cast<std::size_t>(index - 1)];
}

std::string& TextList::at(long long index) {
  check_index(index, items_.size());
  return items_[static_cast<std::size_t>(index - 1)];
}

}  // namespace shell
