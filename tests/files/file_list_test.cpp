// The list of texts: entries, ends walked from the recorded ones, the save
// slots and the stack with their bounds.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "files/files.h"

namespace {

class FileListTest : public ::testing::Test {
 protected:
  void SetUp() override { resetFileLists(); }
  void TearDown() override { resetFileLists(); }

  // Texts of the current list from listFirst along `next`, checking the
  // back links on the way.
  static std::vector<std::string> texts() {
    std::vector<std::string> result;
    FileEntry* previous = nullptr;
    for (FileEntry* e = listFirst(); e != nullptr; e = e->next) {
      EXPECT_EQ(e->prev, previous);
      result.push_back(e->text);
      previous = e;
    }
    EXPECT_EQ(listLast(), previous);
    return result;
  }

  static FileDateTime* pair(uint16_t date, uint16_t time) {
    auto* p = static_cast<FileDateTime*>(std::malloc(sizeof(FileDateTime)));
    p->date = date;
    p->time = time;
    return p;
  }

  using Texts = std::vector<std::string>;
};

TEST_F(FileListTest, AppendKeepsTextInsideTheEntryBlock) {
  EXPECT_EQ(listFirst(), nullptr);
  EXPECT_EQ(listLast(), nullptr);
  char source[] = "C:\\A.TXT";
  FileEntry* a = listAppend(source, pair(0x1C21, 0x0000));
  ASSERT_NE(a, nullptr);
  source[3] = 'Z';  // the entry holds its own copy
  EXPECT_EQ(a->text, reinterpret_cast<char*>(a + 1));
  EXPECT_STREQ(a->text, "C:\\A.TXT");
  EXPECT_EQ(a->dateTime->date, 0x1C21);
  FileEntry* b = listAppend("LINE", nullptr);
  EXPECT_EQ(b->dateTime, nullptr);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->prev, a);
  EXPECT_EQ(b->next, nullptr);
  EXPECT_EQ(texts(), (Texts{"C:\\A.TXT", "LINE"}));
  listFreeAll();
}

TEST_F(FileListTest, FirstAndLastWalkFromTheRecordedEnds) {
  listAppend("B", nullptr);
  listAppend("C", nullptr);
  listSaveSlot(4);  // records B and C
  FileEntry* d = listAppend("D", nullptr);
  listSort();  // nothing moves: B C D
  listRestoreSlot(4);
  EXPECT_EQ(listLast(), d);  // walked on from C
  FileEntry* a = listAppend("A", nullptr);
  listSaveSlot(4);  // records B and A
  listSort();       // A becomes the first entry
  listRestoreSlot(4);
  EXPECT_EQ(listFirst(), a);  // walked back from B
  EXPECT_EQ(texts(), (Texts{"A", "B", "C", "D"}));
  listFreeAll();
}

TEST_F(FileListTest, FreeAllEmptiesTheList) {
  listAppend("A", pair(1, 1));
  listAppend("B", nullptr);
  listFreeAll();
  EXPECT_EQ(listFirst(), nullptr);
  EXPECT_EQ(listLast(), nullptr);
  listFreeAll();  // an empty list is fine too
}

TEST_F(FileListTest, RemoveUnlinksAnyEntryAndKeepsTheEnds) {
  // First, middle, last and only entry; the pairs go with them (the
  // sanitizer build sees a leak).
  struct Case {
    Texts before;
    size_t removed;
    Texts after;
  } cases[] = {
      {{"A", "B", "C"}, 0, {"B", "C"}},
      {{"A", "B", "C"}, 1, {"A", "C"}},
      {{"A", "B", "C"}, 2, {"A", "B"}},
      {{"A"}, 0, {}},
  };
  for (const Case& c : cases) {
    std::vector<FileEntry*> entries;
    for (const std::string& text : c.before)
      entries.push_back(listAppend(text.c_str(), pair(1, 2)));
    listRemove(entries[c.removed]);
    EXPECT_EQ(texts(), c.after);
    listSaveSlot(kFilesSlot);
    listRestoreSlot(kFilesSlot);
    EXPECT_EQ(texts(), c.after);
    FileEntry* added = listAppend("Z", nullptr);  // appends after the true last entry
    EXPECT_EQ(listLast(), added);
    listFreeAll();
  }
}

TEST_F(FileListTest, SlotsHoldListsAndRefuseNumbersOutside0To4) {
  listAppend("FILES", nullptr);
  EXPECT_EQ(listSaveSlot(kFilesSlot), 1);
  listClear();
  listAppend("KEPT", nullptr);
  EXPECT_EQ(listSaveSlot(kSpecSlot), 1);
  for (int bad : {5, -1, 100}) {
    EXPECT_EQ(listSaveSlot(bad), 0) << bad;
    EXPECT_EQ(listRestoreSlot(bad), 0) << bad;
    EXPECT_EQ(texts(), Texts{"KEPT"}) << bad;  // current list unchanged
  }
  EXPECT_EQ(listRestoreSlot(kFilesSlot), 1);
  EXPECT_EQ(texts(), Texts{"FILES"});
  EXPECT_EQ(listRestoreSlot(kSpecSlot), 1);
  EXPECT_EQ(texts(), Texts{"KEPT"});
  listFreeAll();
  listRestoreSlot(kFilesSlot);
  listFreeAll();
  EXPECT_EQ(listRestoreSlot(4), 1);
  EXPECT_EQ(listFirst(), nullptr);  // slots start empty
}

TEST_F(FileListTest, StackHoldsFivePairs) {
  EXPECT_EQ(listPop(), 0);  // empty stack
  FileEntry* entries[6];
  for (int i = 0; i < 6; ++i) {
    listClear();
    entries[i] = listAppend(std::to_string(i).c_str(), nullptr);
    EXPECT_EQ(listPush(), i < 5 ? 1 : 0) << i;
    EXPECT_EQ(listFirst(), entries[i]);  // a refused push changes nothing
  }
  for (int i = 4; i >= 0; --i) {
    EXPECT_EQ(listPop(), 1) << i;
    EXPECT_EQ(listFirst(), entries[i]);
    EXPECT_EQ(listLast(), entries[i]);
  }
  EXPECT_EQ(listPop(), 0);
  EXPECT_EQ(listFirst(), entries[0]);  // a refused pop changes nothing
  for (FileEntry* e : entries) std::free(e);
  listClear();
}

}  // namespace
