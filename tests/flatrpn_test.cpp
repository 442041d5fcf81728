// still to come
