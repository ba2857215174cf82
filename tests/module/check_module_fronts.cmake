# Each module is linked from the kernel's static library, which holds the fronts of both
# modules' routines in units of their own: a module's link must take its own front's unit and
# not the other module's (on every platform: MinGW's linker keeps every function it is given, so
# only a unit that is never taken stays out of a DLL).
# cmake -DMAP=<link map> -DOWN=<unit> -DOTHER=<unit> -P check_module_fronts.cmake
if(NOT EXISTS "${MAP}")
    message(FATAL_ERROR "no link map at ${MAP}")
endif()
file(READ "${MAP}" map)
string(FIND "${map}" "${OWN}" own)
string(FIND "${map}" "${OTHER}" other)
if(own EQUAL -1)
    message(FATAL_ERROR "${MAP}: the module's own front, ${OWN}, is not among the link's inputs")
endif()
if(NOT other EQUAL -1)
    message(FATAL_ERROR "${MAP}: the link took ${OTHER}, the other module's front, which none of "
                        "this module's routines reaches")
endif()
message(STATUS "${MAP}: ${OWN} taken, ${OTHER} left out")
