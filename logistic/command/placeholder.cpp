// Holds the library together until its first routines arrive; remove when command/ has code.
namespace lgr {}
