#include "sim/recent_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltra::sim {
namespace {

struct Entry {
  std::string bytes;
};

std::vector<std::string> kept(const RecentHistory<Entry>& history) {
  std::vector<std::string> out;
  for (const Entry& e : history) out.push_back(e.bytes);
  return out;
}

TEST(RecentHistory, DropsTheOldestBeyondEitherLimitButKeepsTheNewest) {
  RecentHistory<Entry> history(HistoryLimits{3, 10});
  for (const char* text : {"a", "bb", "ccc", "dddd"}) history.push_back({text});
  EXPECT_EQ(kept(history), (std::vector<std::string>{"bb", "ccc", "dddd"}));  // three entries at most

  history.push_back({"eeeeee"});  // 13 bytes with the three before it
  EXPECT_EQ(kept(history), (std::vector<std::string>{"dddd", "eeeeee"}));

  history.push_back({std::string(25, 'f')});  // over the budget on its own, and still the one to look at
  EXPECT_EQ(kept(history), (std::vector<std::string>{std::string(25, 'f')}));
  history.push_back({"g"});
  EXPECT_EQ(kept(history), (std::vector<std::string>{"g"}));
  EXPECT_EQ(history.added(), 7u);

  history.clear();
  EXPECT_TRUE(history.empty());
  history.push_back({std::string(10, 'h')});  // the budget is whole again after clearing
  history.push_back({""});
  EXPECT_EQ(history.size(), 2u);
}

// A process whose history nobody can read keeps none, and still counts.
TEST(RecentHistory, NoEntriesAllowedKeepsNone) {
  RecentHistory<Entry> history(HistoryLimits{0, 1 << 20});
  EXPECT_FALSE(history.keeps_any());
  history.push_back({"a"});
  EXPECT_TRUE(history.empty());
  EXPECT_EQ(history.added(), 1u);
}

}  // namespace
}  // namespace veltra::sim
