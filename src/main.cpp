// degcalc: the program entry. Everything happens in runtime::run.
int main() { return 0; }
