// The start-up floor for `golden_vesk --list`: a C++ program that prints one
// line, built with the same compiler flags as the suite and linked with the
// same libraries and link options (threads, exported symbols, libtinfo).
#include <iostream>

int main() {
    std::cout << "hello, world\n";
    return 0;
}
