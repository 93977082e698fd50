// The start-up floor for `golden_vesk --list`: a C++ program that prints one
// line, built with the same compiler flags as the suite.
#include <iostream>

int main() {
    std::cout << "hello, world\n";
    return 0;
}
