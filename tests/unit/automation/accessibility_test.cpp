// Accessibility events and the port sensor over fake services: the ring of
// the last 100 events, what an element's properties become, and the scan
// of the 32 contacts.
#include "automation/accessibility.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../test_runtime.h"
#include "forms/forms_runtime.h"
#include "text/literal.h"

namespace cantoria {
namespace {

using platform::AccessibleInfo;

// Stands in for a desktop element: read copies the stored info, or fails when built as gone, so a
// test can model an element that vanished between its event and the read.
class FakeObject final : public platform::AccessibleObject {
 public:
  explicit FakeObject(AccessibleInfo info, bool gone = false) : info_(std::move(info)), gone_(gone) {}
  bool read(AccessibleInfo& out) override {
    if (gone_) return false;
    out = info_;
    return true;
  }

 private:
  AccessibleInfo info_;
  bool gone_;
};

// Only name and role are marked present, with push button as the default role; state, value and
// area stay unset unless the caller fills them in.
AccessibleInfo named(std::string name, int32_t role = platform::kRolePushButton) {
  AccessibleInfo i;
  i.has_name = true;
  i.name = std::move(name);
  i.has_role = true;
  i.role = role;
  return i;
}

// Shared by the fixture and the FakeService, so a test can queue events and change the element
// under the point after the service has been moved into the state.
struct FakeDesktop {
  bool listening = false;
  std::vector<platform::AccessibilityEvent> pending;
  std::shared_ptr<platform::AccessibleObject> at_point;
};

class FakeService final : public platform::AccessibilityService {
 public:
  explicit FakeService(std::shared_ptr<FakeDesktop> d) : d_(std::move(d)) {}
  bool listen(bool on) override {
    d_->listening = on;
    return true;
  }
  void take_events(std::vector<platform::AccessibilityEvent>& out) override {
    // The desktop only delivers what happened while someone listened.
    if (d_->listening) out.insert(out.end(), d_->pending.begin(), d_->pending.end());
    // Pending events are cleared even when nobody listens, so events raised before
    // access_monitor_start are dropped for good and never delivered later.
    d_->pending.clear();
  }
  // The coordinates are ignored; whatever at_point holds is returned, and that may be null.
  std::shared_ptr<platform::AccessibleObject> object_at(int, int) override { return d_->at_point; }

 private:
  std::shared_ptr<FakeDesktop> d_;
};

// A fresh runtime, state and desktop for each test; st.service owns the FakeService, which shares
// the desktop with the fixture.
struct Fixture {
  std::unique_ptr<FormsRuntime> rt = testing::make_layer_runtime<FormsRuntime>();
  AccessibilityState st;
  std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
  Fixture() { st.service = std::make_unique<FakeService>(desktop); }
  // Each queued event carries a new element with that name and the push-button role.
  void event(uint32_t number, std::string name) {
    desktop->pending.push_back({number, std::make_shared<FakeObject>(named(std::move(name)))});
  }
};

// Each access_check takes one handled event, in queue order. The 0x8004 event between the two
// handled ones yields no read: two checks give Janela and then OK, and a third gives false.
TEST(AccessibilityEvents, FocusAndForegroundChangesAreReadInOrder) {
  Fixture f;
  f.event(platform::kFocusChanged, "antes");  // nobody listens yet
  EXPECT_FALSE(access_check(*f.rt, f.st));
  access_monitor_start(f.st);
  f.event(platform::kForegroundChanged, "Janela");
  f.event(0x8004, "outro evento");
  f.event(platform::kFocusChanged, "OK");
  ASSERT_TRUE(access_check(*f.rt, f.st));
  EXPECT_EQ(f.st.name, "Janela");
  ASSERT_TRUE(access_check(*f.rt, f.st));
  EXPECT_EQ(f.st.name, "OK");
  EXPECT_EQ(f.st.role, platform::kRolePushButton);
  EXPECT_EQ(f.st.role_text, "botão de ação"_cpv);
  EXPECT_FALSE(access_check(*f.rt, f.st));
  access_monitor_stop(f.st);
  // Stopping releases the service's listening and drops the element last read.
  EXPECT_FALSE(f.desktop->listening);
  EXPECT_EQ(f.st.current, nullptr);
  f.event(platform::kFocusChanged, "depois");
  EXPECT_FALSE(access_check(*f.rt, f.st));
}

// With 99 events the first read is the oldest, "0". Exactly 100 unread make the check return
// false. With 101, the first read is the event named "100", the 101st queued.
TEST(AccessibilityEvents, HundredUnreadEventsMakeTheRingLookEmpty) {
  for (const int count : {99, 100, 101}) {
    Fixture f;
    access_monitor_start(f.st);
    for (int i = 0; i < count; ++i) f.event(platform::kFocusChanged, std::to_string(i));
    const bool taken = access_check(*f.rt, f.st);
    EXPECT_EQ(taken, count != 100) << count;
    // 101 events: the oldest was overwritten, the ring starts at the 101st.
    if (count == 99) {
      EXPECT_EQ(f.st.name, "0");
    }
    if (count == 101) {
      EXPECT_EQ(f.st.name, "100");
    }
  }
}

// Starts and stops are counted: after two starts, one stop still listens and the second stops; a
// third stop leaves it stopped.
TEST(AccessibilityEvents, ListenersNestAndOnlyTheLastFimStops) {
  Fixture f;
  access_monitor_start(f.st);
  access_monitor_start(f.st);
  access_monitor_stop(f.st);
  EXPECT_TRUE(f.desktop->listening);
  access_monitor_stop(f.st);
  EXPECT_FALSE(f.desktop->listening);
  access_monitor_stop(f.st);  // one too many: harmless
  EXPECT_FALSE(f.desktop->listening);
}

TEST(AccessibilityEvents, AnElementThatIsGoneGivesNothing) {
  Fixture f;
  access_monitor_start(f.st);
  f.desktop->pending.push_back(
      {platform::kFocusChanged, std::make_shared<FakeObject>(AccessibleInfo{}, true)});
  EXPECT_FALSE(access_check(*f.rt, f.st));
  EXPECT_EQ(f.st.current, nullptr);
}

// Unavailable wins over checked in the state text, and neither gives the empty text. With role 0,
// state, value and role text stay empty although has_state and has_value are set.
TEST(AccessibilityEvents, PropertiesOfTheElement) {
  const struct {
    bool checked, unavailable;
    int32_t role;
    const char* state;
    bool has_value;
  } cases[] = {
      {false, false, platform::kRoleCheckButton, "", true},
      {true, false, platform::kRoleCheckButton, "marcado", true},
      {false, true, platform::kRoleCheckButton, "indisponível"_cp, true},
      {true, true, platform::kRoleCheckButton, "indisponível"_cp, true},
      // Without a role the state and value are not read.
      {true, true, 0, "", false},
  };
  for (const auto& c : cases) {
    Fixture f;
    AccessibleInfo info = named("Caixa ção", c.role);  // utf8-literal
    info.has_state = true;
    info.checked = c.checked;
    info.unavailable = c.unavailable;
    info.has_value = true;
    info.value = "42";
    f.desktop->at_point = std::make_shared<FakeObject>(info);
    // The element is taken from the point directly, so no monitor has to be started.
    access_capture(f.st, 10, 20);
    EXPECT_EQ(f.st.name, "Caixa ção"_cp);
    EXPECT_EQ(f.st.state_text, c.state) << c.checked << c.unavailable << c.role;
    EXPECT_EQ(f.st.value, c.has_value ? "42" : "") << c.role;
    EXPECT_EQ(f.st.role_text, c.role ? "caixa de seleção"_cp : "") << c.role;
  }
}

TEST(AccessibilityEvents, AreaStaysWhenTheNextElementHasNone) {
  Fixture f;
  AccessibleInfo framed = named("com area");
  framed.has_area = true;
  framed.left = 5;
  framed.top = 6;
  framed.width = 70;
  framed.height = 80;
  f.desktop->at_point = std::make_shared<FakeObject>(framed);
  access_capture(f.st, 1, 1);
  f.desktop->at_point = nullptr;  // nothing at the next point
  // Nothing at this point clears name, role and role text, but the area of the previous element
  // (5, 6, 70, 80) is kept.
  access_capture(f.st, 900, 900);
  EXPECT_EQ(f.st.name, "");
  EXPECT_EQ(f.st.role, 0);
  EXPECT_EQ(f.st.role_text, "");
  EXPECT_EQ(std::vector<int32_t>({f.st.left, f.st.top, f.st.width, f.st.height}),
            std::vector<int32_t>({5, 6, 70, 80}));
}

TEST(AccessibilityEvents, RoleTexts) {
  EXPECT_EQ(role_text(0), "");
  EXPECT_EQ(role_text(platform::kRoleWindow), "janela");
  EXPECT_EQ(role_text(platform::kRoleText), "texto editável"_cpv);
  EXPECT_EQ(role_text(platform::kRoleOutlineButton), "botão de estrutura de tópicos"_cpv);
  // Numbers outside the table, such as 65 or -1, give the empty text, as 0 does.
  EXPECT_EQ(role_text(65), "");
  EXPECT_EQ(role_text(-1), "");
}

// A parallel port with contacts: while the data byte selects group i (its
// bit 7-i low), closed contacts of that group flip status bits 7..4.
class FakePort final : public platform::PortLibrary {
 public:
  // The status port is 889 and the data port 888; other ports read 0 and writes to them are
  // ignored. Contact k lies in group (k-1)/4 and flips bit 0x80 >> ((k-1)%4). For k = 6 that is
  // group 1, selected by data 0xBF, and the status becomes 0x5A ^ 0x40 = 0x1A.
  explicit FakePort(std::vector<int> closed) : closed_(std::move(closed)) {}
  uint8_t in(uint16_t port) override {
    if (port != 889) return 0;
    uint8_t status = 0x5A;
    for (int group = 0; group < 8; ++group) {
      if (data_ != static_cast<uint8_t>(~(0x80u >> group))) continue;
      for (const int k : closed_)
        if ((k - 1) / 4 == group) status ^= static_cast<uint8_t>(0x80u >> ((k - 1) % 4));
    }
    return status;
  }
  void out(uint16_t port, uint8_t value) override {
    if (port == 888) data_ = value;
  }

 private:
  std::vector<int> closed_;
  // 0 equals no ~(0x80 >> group), so before any write every read is the bare 0x5A.
  uint8_t data_ = 0;
};

// The lowest closed contact wins, and none closed gives 0. Contact 17 is the first of group 4 and
// flips bit 0x80.
TEST(PortSensor, LowestClosedContact) {
  const struct {
    std::vector<int> closed;
    int expected;
  } cases[] = {{{}, 0}, {{6, 20}, 6}, {{32}, 32}, {{1, 2, 3}, 1}, {{17}, 17}};
  for (const auto& c : cases) {
    Fixture f;
    // The loader runs when sensor_read needs a port, so each case builds its own FakePort.
    f.st.load_port = [&c](std::string&) { return std::make_unique<FakePort>(c.closed); };
    EXPECT_EQ(sensor_read(*f.rt, f.st), c.expected);
  }
}

// When the loader gives null, the read returns 0 and the next read calls the loader again; each
// failed load says the message once.
TEST(PortSensor, WithoutTheLibraryEveryCallSaysSoAndTriesAgain) {
  Fixture f;
  int attempts = 0;
  f.st.load_port = [&attempts](std::string&) {
    ++attempts;
    return nullptr;
  };
  EXPECT_EQ(sensor_read(*f.rt, f.st), 0);
  EXPECT_EQ(sensor_read(*f.rt, f.st), 0);
  EXPECT_EQ(attempts, 2);
  int said = 0;
  for (const std::string& line : testing::said(*f.rt)) said += line == "inpout32.dll não disponível."_cpv;
  EXPECT_EQ(said, 2);
}

}  // namespace
}  // namespace cantoria
