#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::puts("quillon-ecusim: no ECU peer built yet");
    return 0;
}
