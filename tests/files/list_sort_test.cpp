// Sorting the current list: the pivot rule, relinking without copying
// texts, random lists against a plain sort, and large sorted or equal
// lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "files/files.h"

namespace {

// The sort as a plain recursion over an array, one exchange of places per
// swap of entries: the order the list sort must give, equal names included.
class ArraySort {
 public:
  explicit ArraySort(const std::vector<std::string>& texts) : texts_(texts) {
    for (size_t i = 0; i < texts.size(); ++i) order_.push_back(static_cast<int>(i));
    if (texts.size() > 1) sortRange(0, static_cast<int>(texts.size()) - 1);
  }
  const std::vector<int>& order() const { return order_; }

 private:
  int compare(int place, const std::string& pivot) const {
    return compareNames(texts_[order_[place]].c_str(), pivot.c_str());
  }
  void sortRange(int left, int right) {
    int a = left;
    int b = right;
    for (;;) {
      if (a == b) break;
      ++a;
      if (a == b) break;
      --b;
    }
    const std::string pivot = texts_[order_[a]];
    int i = left;
    int j = right;
    for (;;) {
      bool met = false;
      while (compare(i, pivot) < 0) {
        if (++i == j) {
          met = true;
          break;
        }
      }
      if (met) break;
      while (compare(j, pivot) > 0) {
        if (--j == i) {
          met = true;
          break;
        }
      }
      if (met) break;
      std::swap(order_[i], order_[j]);
      if (++i == j) break;
    }
    if (i - 1 > left) sortRange(left, i - 1);
    if (i != right) sortRange(i, right);
  }

  const std::vector<std::string>& texts_;
  std::vector<int> order_;
};

class ListSortTest : public ::testing::Test {
 protected:
  void SetUp() override { resetFileLists(); }
  void TearDown() override {
    listFreeAll();
    resetFileLists();
  }

  // Builds the current list; entry i carries a pair with date i.
  void build(const std::vector<std::string>& texts) {
    entries_.clear();
    for (size_t i = 0; i < texts.size(); ++i) {
      auto* pair = static_cast<FileDateTime*>(std::malloc(sizeof(FileDateTime)));
      pair->date = static_cast<uint16_t>(i);
      pair->time = 0;
      entries_.push_back(listAppend(texts[i].c_str(), pair));
    }
  }

  // The original numbers of the entries in list order, after checking that
  // the links hold, the ends are recorded and every entry kept its text
  // block and its pair.
  std::vector<int> sortedOrder() {
    std::vector<int> order;
    FileEntry* previous = nullptr;
    FileEntry* first = listFirst();
    for (FileEntry* e = first; e != nullptr; e = e->next) {
      EXPECT_EQ(e->prev, previous);
      EXPECT_EQ(e->text, reinterpret_cast<char*>(e + 1));
      int number = e->dateTime->date;
      EXPECT_EQ(entries_[number], e);
      order.push_back(number);
      previous = e;
    }
    EXPECT_EQ(listLast(), previous);
    // The recorded ends were already the true ones: a slot copy of the
    // current list is complete.
    listSaveSlot(4);
    listClear();
    listRestoreSlot(4);
    EXPECT_EQ(listFirst(), first);
    return order;
  }

  std::vector<std::string> textsInOrder(const std::vector<std::string>& texts) {
    std::vector<std::string> result;
    for (int number : sortedOrder()) result.push_back(texts[number]);
    return result;
  }

  std::vector<FileEntry*> entries_;
};

using Texts = std::vector<std::string>;

TEST_F(ListSortTest, EmptyAndSingleListsStayAsTheyAre) {
  listSort();
  EXPECT_EQ(listFirst(), nullptr);
  build({"ONLY"});
  listSort();
  EXPECT_EQ(sortedOrder(), std::vector<int>{0});
}

TEST_F(ListSortTest, PathOrders) {
  Texts texts = {"C:\\AB.TXT",   "C:\\A\\Z.TXT",   "C:\\X\\A-B.TXT",
                 "C:\\A\\B.TXT", "C:\\X\\A_B.TXT", "C:\\A.TXT",
                 "C:\\\xB0.TXT", "c:\\a\\c.txt",   "C:\\A\\B\\C\\D.TXT"};
  build(texts);
  listSort();
  EXPECT_EQ(textsInOrder(texts), (Texts{"C:\\\xB0.TXT", "C:\\A.TXT", "C:\\A\\B.TXT",
                                        "C:\\A\\B\\C\\D.TXT", "c:\\a\\c.txt", "C:\\A\\Z.TXT",
                                        "C:\\AB.TXT", "C:\\X\\A_B.TXT", "C:\\X\\A-B.TXT"}));
}

// Names that compare equal show which entry was the pivot: with the third
// of four ("A") as pivot, the lower-case "a" ends first; the second ("b")
// as pivot would put "A" first.
TEST_F(ListSortTest, PivotOfFourIsTheThird) {
  Texts texts = {"a", "b", "A", "B"};
  build(texts);
  listSort();
  EXPECT_EQ(textsInOrder(texts), (Texts{"a", "A", "B", "b"}));
}

TEST_F(ListSortTest, PivotOfTwoIsTheSecondAndOfThreeTheMiddle) {
  struct Case {
    Texts texts;
    Texts sorted;
  } cases[] = {
      {{"x", "X"}, {"X", "x"}},
      {{"X", "x"}, {"x", "X"}},
      {{"b", "a", "B"}, {"a", "B", "b"}},
      {{"a", "A", "a"}, {"a", "a", "A"}},
  };
  for (const Case& c : cases) {
    listFreeAll();
    build(c.texts);
    listSort();
    EXPECT_EQ(textsInOrder(c.texts), c.sorted) << c.texts[0] << c.texts[1];
  }
}

// Random lists, many of whose names compare equal without being the same
// bytes: sorted, the same entries, and in the very order of the plain
// recursive sort.
TEST_F(ListSortTest, RandomListsMatchAPlainSort) {
  const char* pieces[] = {"a", "A", "_", " ", "\\", "/", ".", "b", "B", "\x82", "e", "E", "\xB0"};
  std::mt19937 random(1234);
  for (int round = 0; round < 300; ++round) {
    const int count = static_cast<int>(random() % (round < 100 ? 12 : 400));
    Texts texts;
    for (int i = 0; i < count; ++i) {
      std::string text;
      const int length = static_cast<int>(random() % 5);
      for (int k = 0; k < length; ++k) text += pieces[random() % std::size(pieces)];
      texts.push_back(text);
    }
    listFreeAll();
    build(texts);
    listSort();
    std::vector<int> order = sortedOrder();
    ASSERT_EQ(order, ArraySort(texts).order()) << "round " << round;

    Texts sorted;
    for (int number : order) sorted.push_back(texts[number]);
    auto less = [](const std::string& x, const std::string& y) {
      return compareNames(x.c_str(), y.c_str()) < 0;
    };
    Texts plain = texts;
    std::sort(plain.begin(), plain.end(), less);
    for (size_t i = 0; i < plain.size(); ++i) {
      EXPECT_EQ(compareNames(sorted[i].c_str(), plain[i].c_str()), 0) << "round " << round;
    }
    std::sort(sorted.begin(), sorted.end());
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(sorted, texts) << "round " << round;  // the same names, each once
  }
}

// Long lists that defeat a naive quicksort: already sorted, reversed, and
// all equal (where each partition splits off a single entry, so only the
// loop over the larger part keeps the stack flat). No entry is lost.
TEST_F(ListSortTest, LargeSortedReversedAndEqualLists) {
  const int count = 20000;
  const int equalCount = 4000;  // equal names cost quadratic time
  Texts sorted;
  char name[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "C:\\F%05d.TXT", i);
    sorted.push_back(name);
  }
  Texts reversed(sorted.rbegin(), sorted.rend());
  Texts equal(equalCount, "C:\\SAME.TXT");
  for (const Texts* texts : {&sorted, &reversed, &equal}) {
    listFreeAll();
    build(*texts);
    listSort();
    EXPECT_EQ(textsInOrder(*texts), texts == &equal ? equal : sorted);
  }
}

}  // namespace
