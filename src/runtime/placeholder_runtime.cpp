// placeholder until the first source lands
namespace degcalc {}
