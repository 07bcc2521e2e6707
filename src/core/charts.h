#pragma once
// The two chart lists and how far each has come. A chart that failed is asked
// again when the user clicks its tab, once per click.

namespace core {

enum class Chart { soaring, douyin };
enum class ChartState { not_asked, loading, shown, failed };

struct Charts {
  ChartState soaring = ChartState::not_asked;
  ChartState douyin = ChartState::not_asked;
  ChartState& operator[](Chart chart) { return chart == Chart::soaring ? soaring : douyin; }
  ChartState operator[](Chart chart) const { return chart == Chart::soaring ? soaring : douyin; }
};

}  // namespace core
