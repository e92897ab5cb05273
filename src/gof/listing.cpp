#include "gof/listing.hpp"

#include <vector>

#include "common/text.hpp"

namespace tallix::gof {

std::string labelled(std::string_view label, double value) { return std::string(label) + num2str(value); }

RowVec column_sums(const Mat& table) {
  RowVec sums = RowVec::Zero(table.cols());
  for (Index j = 0; j < table.cols(); ++j) {
    double s = 0;
    for (Index i = 0; i < table.rows(); ++i) {
      s += table(i, j);
    }
    sums(j) = s;
  }
  return sums;
}

std::string component_line(const Mat& table, Index row, std::initializer_list<Index> whole_columns,
                           std::initializer_list<Index> decimal_columns) {
  std::vector<double> whole;
  for (Index c : whole_columns) {
    whole.push_back(table(row, c));
  }
  std::vector<double> decimal;
  for (Index c : decimal_columns) {
    decimal.push_back(table(row, c));
  }
  return format_values("__%4d__", whole) + format_values("__%04.2f__", decimal);
}

double one_sided(double z, double two_sided) { return z > 0 ? two_sided / 2 : 1 - two_sided / 2; }

}  // namespace tallix::gof
