// One QApplication for every test of the executable.
#include <QApplication>
#include <gtest/gtest.h>

namespace {

// Static initialisation hands gtest an environment that holds a QApplication from before the first
// test until after the last.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // QApplication goes on referring to argc and argv, so both must outlive this call.
    static int argc = 1;
    static char name[] = "notation_test";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  void TearDown() override { delete app_; }

 private:
  QApplication* app_ = nullptr;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
