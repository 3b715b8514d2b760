#include <gtest/gtest.h>
#include <QApplication>
TEST(Vazio, Nada) {}
int main(int c, char **v){ QApplication a(c, v); ::testing::InitGoogleTest(&c, v); return RUN_ALL_TESTS(); }
