// the local list
