#include "fixtures.hpp"

#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>
#include <algorithm>
#include <string>
#include <vector>

#include "data/history_set.hpp"
#include "data/mark.hpp"
#include "jmvas/likelihood.hpp"
#include "test_util.hpp"

namespace tallix::jmvas::test {

namespace {

gofms::GroupView from_strings(const std::vector<std::string>& hs, const std::vector<double>& cs) {
  gofms::GroupView g;
  g.his = tallix::test::histories(hs);
  g.nc = static_cast<int>(g.his.cols());
  g.eff.resize(static_cast<Index>(hs.size()));
  for (size_t i = 0; i < hs.size(); ++i) {
    g.eff(static_cast<Index>(i)) = cs[i];
  }
  g.ns = g.his.maxCoeff();
  return g;
}

}  // namespace

gofms::GroupView load_inp(const std::filesystem::path& path) {
  const Expected<data::MarkFile> file = data::read_mark(path);
  EXPECT_TRUE(file.ok()) << path;
  gofms::GroupView g;
  if (!file.ok()) {
    return g;
  }
  g.his = file->X;
  g.eff = file->counts.col(0);
  g.ns = data::max_site(g.his);
  g.nc = static_cast<int>(g.his.cols());
  return g;
}

gofms::GroupView group_of(std::initializer_list<std::pair<const char*, double>> rows) {
  std::vector<std::string> hs;
  std::vector<double> cs;
  for (const auto& [h, c] : rows) {
    hs.emplace_back(h);
    cs.push_back(c);
  }
  return from_strings(hs, cs);
}

double polished_deviance(const FitContext& ctx, const Vec& start) {
  DevianceEvaluator ev(ctx);
  Vec x = start;
  Vec g;
  double f = ev.deviance_and_gradient(x, g);
  double mu = 1e-6;  // Levenberg damping: flat or negative curvature gets a short step
  for (int it = 0; it < 200; ++it) {
    const Mat H = hessien_grad(ctx, x, {});
    Eigen::SelfAdjointEigenSolver<Mat> es(H);
    const Vec y = es.eigenvectors().transpose() * g;
    bool lowered = false;
    for (int k = 0; k < 60 && !lowered; ++k) {
      const Vec z = y.array() / (es.eigenvalues().array().max(0.0) + mu);
      const Vec xn = x - es.eigenvectors() * z;
      Vec gn;
      const double fn = ev.deviance_and_gradient(xn, gn);
      if (fn < f) {
        x = xn;
        f = fn;
        g = gn;
        lowered = true;
        mu = std::max(mu / 10, 1e-12);
      } else {
        mu *= 10;
      }
    }
    if (!lowered) {
      break;
    }
  }
  return f;
}

}  // namespace tallix::jmvas::test
