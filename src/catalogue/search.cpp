// search, paging and chart lists
