// text and URL encoding
