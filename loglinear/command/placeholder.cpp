// Holds the library together until its first routines arrive; remove when this folder has code.
namespace velk_placeholder {}
