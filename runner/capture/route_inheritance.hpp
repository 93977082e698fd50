// RouteInheritance: while it is installed, every new thread (std::thread,
// std::async, plain pthread_create) starts with the output route of the
// thread that created it, so output of threads a case starts lands in the
// case's capture buffer however they were started.
#pragma once

namespace golden {

class RouteInheritance {
public:
    RouteInheritance();   // new threads inherit routes from now on
    ~RouteInheritance();  // and no longer
    RouteInheritance(const RouteInheritance&) = delete;
    RouteInheritance& operator=(const RouteInheritance&) = delete;
};

}  // namespace golden
