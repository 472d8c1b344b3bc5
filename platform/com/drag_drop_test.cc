/*
 * Drives RunDragLoop with scripted moments against logging drop targets and a logging source,
 * comparing the result, the effect and the logged sequence of calls. It also checks DoDragDrop
 * with no backend, with an installed backend and with one that throws. The log shared through a
 * pointer records every target and source call in order.
 */
#include "platform/com/drag_drop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/com/data_transfer_test.h"

namespace emberbox::platform {
namespace {

// Writes what it is called with into a shared log.
class LoggingTarget : public Implements<TInterfacedObject, IDropTarget> {
 public:
  LoggingTarget(std::string name, DWORD takes, std::vector<std::string>* log) : name_(std::move(name)), takes_(takes), log_(log) {}
  HRESULT DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override { return Take("enter", effect); }
  HRESULT DragOver(DWORD, POINTL, DWORD* effect) override { return Take("over", effect); }
  HRESULT DragLeave() override {
    log_->push_back(name_ + " leave");
    return S_OK;
  }
  HRESULT Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override { return Take("drop", effect); }

 private:
  // Logs the call and narrows the offered effect to what this target accepts. mover keeps MOVE (2)
  // of MOVE, while copier keeps COPY & MOVE = 0.
  HRESULT Take(const char* what, DWORD* effect) {
    log_->push_back(name_ + " " + what);
    *effect &= takes_;
    return S_OK;
  }
  std::string name_;
  DWORD takes_;
  std::vector<std::string>* log_;
};

class LoggingSource : public Implements<TInterfacedObject, IDropSource> {
 public:
  explicit LoggingSource(std::vector<std::string>* log) : log_(log) {}
  HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override {
    // Esc cancels first. Otherwise a held left button goes on and a released one drops.
    return escape ? DRAGDROP_S_CANCEL : (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT GiveFeedback(DWORD effect) override {
    log_->push_back("feedback " + std::to_string(effect));
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }

 private:
  std::vector<std::string>* log_;
};

class DragDropTest : public OleDataTest {};

TEST_F(DragDropTest, TheLoopLeavesEntersAndDropsOnTheTargetUnderThePointer) {
  std::vector<std::string> log;
  auto* mover = new LoggingTarget("mover", DROPEFFECT_MOVE, &log);
  auto* copier = new LoggingTarget("copier", DROPEFFECT_COPY, &log);
  auto* source = new LoggingSource(&log);
  // The test holds one reference to each object, so a final Release returning 0 shows the loop
  // gave back every AddRef it made.
  mover->AddRef();
  copier->AddRef();
  source->AddRef();
  IDataObject* data = CreatePathDataObject({"C:\\a.txt"}, DropForm::kAnsi);
  // Case one: the drop is decided before the moment's target is looked at, so releasing over
  // copier drops on mover with MOVE. Case two: copier takes nothing, so feedback is 0 and the drop
  // becomes DragLeave. Case three: Esc makes mover leave. Case four: with no target the only call
  // is feedback 0.
  struct Case {
    std::vector<DragMoment> moments;
    HRESULT result;
    DWORD effect;
    std::vector<std::string> log;
  } cases[] = {
      {{{false, MK_LBUTTON, mover}, {false, MK_LBUTTON, mover}, {false, 0, copier}},
       DRAGDROP_S_DROP, DROPEFFECT_MOVE,
       {"mover enter", "feedback 2", "mover over", "feedback 2", "mover drop"}},
      {{{false, MK_LBUTTON, mover}, {false, MK_LBUTTON, copier}, {false, 0, nullptr}},  // copying is not allowed
       DRAGDROP_S_DROP, DROPEFFECT_NONE,
       {"mover enter", "feedback 2", "mover leave", "copier enter", "feedback 0", "copier leave"}},
      {{{false, MK_LBUTTON, mover}, {true, MK_LBUTTON, mover}}, DRAGDROP_S_CANCEL, DROPEFFECT_NONE,
       {"mover enter", "feedback 2", "mover leave"}},
      {{{false, MK_LBUTTON, nullptr}, {false, 0, nullptr}}, DRAGDROP_S_DROP, DROPEFFECT_NONE, {"feedback 0"}},
  };
  for (const Case& c : cases) {
    log.clear();
    size_t next = 0;
    // effect starts at 99 so each case shows the loop overwrites it.
    DWORD effect = 99;
    // next indexes the case's moments. Each list ends the drag on its last moment, so the lambda
    // never reads past the end.
    EXPECT_EQ(RunDragLoop(data, source, DROPEFFECT_MOVE, &effect, [&] { return c.moments[next++]; }), c.result);
    EXPECT_EQ(effect, c.effect);
    EXPECT_EQ(log, c.log);
  }
  EXPECT_EQ(mover->Release(), 0u) << "the loop holds no target after the drag";
  EXPECT_EQ(copier->Release(), 0u);
  source->Release();
  data->Release();
}

TEST_F(DragDropTest, WithoutABackendADragEndsAtOnceAsCancelled) {
  std::vector<std::string> log;
  auto* source = new LoggingSource(&log);
  source->AddRef();
  IDataObject* data = CreatePathDataObject({"C:\\a.txt"}, DropForm::kAnsi);
  // An empty backend removes any installed one. The old one is saved and restored at the end so
  // other tests keep theirs.
  const DragBackend before = SetDragBackend({});
  DWORD effect = DROPEFFECT_MOVE;
  EXPECT_EQ(DoDragDrop(data, source, DROPEFFECT_MOVE, &effect), DRAGDROP_S_CANCEL);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  // Null data is refused before the backend is looked up.
  EXPECT_EQ(DoDragDrop(nullptr, source, DROPEFFECT_MOVE, &effect), E_INVALIDARG);
  // An installed backend carries the drag; an exception in it is no crash.
  SetDragBackend([](IDataObject*, IDropSource*, DWORD, DWORD* taken) -> HRESULT {
    *taken = DROPEFFECT_MOVE;
    return DRAGDROP_S_DROP;
  });
  EXPECT_EQ(DoDragDrop(data, source, DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_MOVE);
  SetDragBackend([](IDataObject*, IDropSource*, DWORD, DWORD*) -> HRESULT { throw 1; });
  // An exception from the backend comes back as E_UNEXPECTED instead of leaving DoDragDrop.
  EXPECT_EQ(DoDragDrop(data, source, DROPEFFECT_MOVE, &effect), E_UNEXPECTED);
  SetDragBackend(before);
  source->Release();
  data->Release();
}

}  // namespace
}  // namespace emberbox::platform
